/*
 * Ties one prop's body to its window and turns mouse events into clicks, drags and menu choices.
 * The manager owns the levels, dirt and saving; the prop asks it for them when choosing a frame
 * and reports clicks and drops back to it. Moving the body does not move the window: place() has
 * to follow, which the manager does each frame and a drag does at once.
 */
#include "app/items/Prop.h"

#include "app/items/PropManager.h"
#include "app/world/OverlayLevel.h"
#include "kit/core/Clamp.h"
#include "kit/props/DogText.h"
#include "kit/props/PropArt.h"
#include "kit/props/PropLook.h"

#include <cmath>

namespace px {

// The frames are loaded from artFile before it is moved into file. This relies on frames being
// declared ahead of file in the class. The window starts without a size, so applyScale() has to
// come before place(), which keeps the size it finds.
Prop::Prop(PropManager& manager, PropKind kind, Point at, std::string artFile)
    : kind(kind), frames(PropArt::frames(artFile)), file(std::move(artFile)), manager_(manager),
      window_(manager.overlays(), {0, 0}, OverlayLevel::props),
      view_(window_.overlay(), [this](const OverlayMouseEvent& e) { onMouse(e); }) {
    body.pos = at;
    body.support = Support::air();
    applyScale();
    place();
    window_->orderFront();
}

Prop::~Prop() {
    window_->orderOut();
}

double Prop::width() const {
    // A frame 30 pixels wide is 30 points at scale 3 and 20 at scale 2. Without art, 30 by 20
    // pixels stand in, so the window still has a size.
    double k = manager_.scale() / 3;
    return (frames.empty() ? 30 : frames.front()->width()) * k;
}

double Prop::height() const {
    double k = manager_.scale() / 3;
    return (frames.empty() ? 20 : frames.front()->height()) * k;
}

SpriteFramePtr Prop::currentFrame() {
    if (frames.empty())
        return nullptr;
    switch (kind) {
    case PropKind::bowl:
    case PropKind::dogBowl:
        return frames[PropLook::bowlFrame(manager_.level(kind), frames.size())];
    case PropKind::fountain: {
        int level = PropLook::fountainDirtLevel(manager_.fountainDirt());
        const std::vector<SpriteFramePtr>* list = &frames;
        if (level > 0) {
            // The soiled pictures are made once per dirt level and kept for as long as this prop
            // lives.
            auto it = dirty_.find(level);
            if (it == dirty_.end())
                it = dirty_.emplace(level, PropLook::dirtyFrames(frames, level)).first;
            list = &it->second;
        }
        return (*list)[PropLook::fountainFrame(manager_.fountainOn(), animTime, list->size())];
    }
    case PropKind::litter:
        return frames.front();
    }
    return frames.front();
}

Prop::Spot Prop::spot(double petX) const {
    if (kind == PropKind::litter)
        return {body.pos.x, body.pos.x > petX};
    // The pet stands beside the prop on the side it comes from. With a width of 30 at scale 3 the
    // distance is 9 + 29.7 = 38.7 points. A litter box is used from its middle instead.
    double d = width() * 0.3 + manager_.scale() * 11 * 0.9;
    if (body.pos.x >= petX)
        return {body.pos.x - d, true};
    return {body.pos.x + d, false};
}

void Prop::place() {
    Rect f = window_->frame();
    double x = double(roundedInt(body.pos.x - width() / 2));
    double y = double(roundedInt(body.pos.y));
    if (x != f.x || y != f.y)
        window_->setFrame({x, y, f.width, f.height});
}

void Prop::applyScale() {
    Rect f = window_->frame();
    window_->setFrame({f.x, f.y, width(), height()});
    view_.setNeedsDisplay();
}

void Prop::onMouse(const OverlayMouseEvent& e) {
    using K = OverlayMouseEvent::Kind;
    if (e.kind == K::down && e.button == MouseButton::right) {
        manager_.popUpMenu(*this, e.location);
        return;
    }
    // Drag events pass whatever button they name; everything else needs the left one. Plain moves
    // count as dragging between press and release.
    if (e.button != MouseButton::left && e.kind != K::dragged)
        return;
    if (e.kind == K::down)
        mouseDown(e.location);
    else if (e.kind == K::dragged || (e.kind == K::moved && dragging))
        mouseDragged(e.location);
    else if (e.kind == K::up)
        mouseUp(e.location);
}

void Prop::mouseDown(Point at) {
    dragging = true;
    dragMoved = false;
    dragStart = at;
    grab = {at.x - body.pos.x, at.y - body.pos.y};
}

void Prop::mouseDragged(Point to) {
    if (!dragging)
        return;
    if (!dragMoved) {
        // Less than 4 points of travel is still a click: 3 across and 2 up gives 3.6 and does
        // nothing, 3 and 3 gives 4.2 and starts the drag. Only then is the prop lifted and its
        // reservation dropped.
        if (std::hypot(to.x - dragStart.x, to.y - dragStart.y) < 4)
            return;
        dragMoved = true;
        body.support = Support::held();
        usedBy.reset();
    }
    body.pos = {to.x - grab.dx, to.y - grab.dy};
    place();
}

void Prop::mouseUp(Point) {
    if (!dragging)
        return;
    dragging = false;
    // A press that never became a drag is a click. Otherwise the prop falls from rest, and the
    // save is delayed so that it records where the prop has come to by then.
    if (!dragMoved) {
        manager_.clicked(*this);
        return;
    }
    body.support = Support::air();
    body.vel = {0, 0};
    body.supportFrame.reset();
    body.bounced = true;
    manager_.savePositions(true);
}

Menu Prop::contextMenu() {
    std::string name;
    switch (kind) {
    case PropKind::bowl:
        name = DogText::catBowl;
        break;
    case PropKind::dogBowl:
        name = DogText::dogBowl;
        break;
    case PropKind::fountain:
        name = DogText::fountain;
        break;
    case PropKind::litter:
        name = DogText::litter;
        break;
    }
    Menu m;
    MenuItem title;
    title.title = name;
    title.enabled = false;
    m.push_back(title);
    m.push_back(MenuItem::separatorItem());
    // The actions hold the manager and the kind, not this prop, because the prop may be replaced
    // or removed while the menu is open.
    PropManager* pm = &manager_;
    PropKind k = kind;
    auto item = [](std::string text, std::function<void()> action, bool checked = false) {
        MenuItem i;
        i.title = std::move(text);
        i.action = std::move(action);
        i.checked = checked;
        return i;
    };
    switch (kind) {
    case PropKind::bowl:
    case PropKind::dogBowl:
        m.push_back(
            item(std::string(DogText::refill), [pm, k] { pm->refillFromMenu(propKind::toString(k)); }));
        m.push_back(item(
            "Futterautomat (füllt von selbst nach)", [pm] { pm->toggleAutoBowl(); }, manager_.autoBowl()));
        break;
    case PropKind::fountain:
        m.push_back(item("Reinigen", [pm] { pm->cleanFountain(); }));
        m.push_back(
            item(manager_.fountainOn() ? "Ausschalten" : "Einschalten", [pm] { pm->toggleFountain(); }));
        break;
    case PropKind::litter:
        m.push_back(item("Sauber machen", [pm] { pm->cleanLitter(); }));
        break;
    }
    m.push_back(item(name + " wegräumen", [pm, k] { pm->removeFromMenu(propKind::toString(k)); }));
    return m;
}

} // namespace px
