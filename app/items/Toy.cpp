/*
 * Moves, draws and handles the mouse for one desktop toy. Each tick either pins the toy to the pet
 * that carries it or steps its body through the world, turns landing speed into rolling, and ends
 * in update(), which fits windows and frames to the body. The mouse handlers take over the same
 * body: a drag sets its support to held, and letting go returns it to the air with the measured
 * throw speed, from where tick() carries on. Scale, world, roster and sounds come from the
 * manager, which must therefore outlive the toy.
 */
#include "app/items/Toy.h"

#include "app/items/ToyManager.h"
#include "app/pet/Cat.h"
#include "app/senses/PetSounds.h"
#include "app/world/OverlayLevel.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/props/DogText.h"
#include "kit/props/PropArt.h"
#include "kit/props/ToyArt.h"

#include <cmath>
#include <string>

namespace px {

namespace {

// The fraction of its rolling speed a toy keeps after a second.
double friction(ToyKind kind) {
    switch (kind) {
    case ToyKind::yarn:
        return 0.35;
    case ToyKind::ball:
        return 0.5;
    case ToyKind::box:
    case ToyKind::cup:
        return 0.02;
    }
    return 0.02;
}

std::string_view title(ToyKind kind) {
    switch (kind) {
    case ToyKind::box:
        return "Karton";
    case ToyKind::yarn:
        return "Wollknäuel";
    case ToyKind::cup:
        return "Tasse";
    case ToyKind::ball:
        return DogText::ballToy;
    }
    return "Karton";
}

} // namespace

// The toy starts in the air, so the first ticks let it fall from the given point. A box gets a
// second window at the ball's level for its front, and both windows share one mouse handler.
Toy::Toy(ToyManager& manager, ToyKind kind, Point at, Vec vel)
    : kind(kind), manager_(manager),
      back_(manager.overlays(), {0, 0}, kind == ToyKind::ball ? OverlayLevel::ball : OverlayLevel::toys) {
    body.pos = at;
    body.vel = vel;
    body.support = Support::air();
    auto mouse = [this](const OverlayMouseEvent& e) { onMouse(e); };
    backView_ = std::make_unique<ToyView>(back_.overlay(), mouse);
    if (kind == ToyKind::box) {
        front_ = std::make_unique<ItemWindow>(manager.overlays(), Size{0, 0}, OverlayLevel::ball);
        frontView_ = std::make_unique<ToyView>(front_->overlay(), mouse);
    }
    // The windows are created with size zero; this gives them their place, size and frame before
    // they are ordered to the front.
    update();
    back_->orderFront();
    if (front_)
        (*front_)->orderFront();
}

Toy::~Toy() {
    // The views go first because they were built on the overlays of these windows.
    frontView_.reset();
    backView_.reset();
    if (front_)
        (*front_)->orderOut();
    back_->orderOut();
}

double Toy::px() const {
    double s = manager_.scale();
    // The ball is drawn with smaller art pixels: at scale 3 each is 2 points wide.
    return kind == ToyKind::ball ? s * 2 / 3 : s;
}

SpriteFramePtr Toy::frame() const {
    double s = manager_.scale();
    switch (kind) {
    case ToyKind::box:
        return ToyArt::box()[0];
    case ToyKind::cup:
        return ToyArt::cup()[tipped ? 1 : 0];
    case ToyKind::yarn: {
        const auto& frames = ToyArt::yarn();
        // The frame advances every two scaled pixels of travel: at scale 2, a distance of 10 gives
        // 10 / 4, so index 2 before wrapping. The absolute value keeps the index from going
        // negative when the toy rolls left.
        auto i = truncatedInt(std::fabs(rolled) / (s * 2)) % std::int64_t(frames.size());
        return frames[std::size_t(i)];
    }
    case ToyKind::ball: {
        const auto& frames = PropArt::frames("ball");
        // An empty list must be caught here, since the modulo below would divide by zero.
        if (frames.empty())
            return nullptr;
        auto i = truncatedInt(std::fabs(rolled) / (s * 3)) % std::int64_t(frames.size());
        return frames[std::size_t(i)];
    }
    }
    return nullptr;
}

bool Toy::resting() const {
    return body.support.kind != Support::Kind::air && body.support.kind != Support::Kind::held;
}

double Toy::width() const {
    auto f = frame();
    return f ? f->width() * px() : 0;
}

double Toy::height() const {
    auto f = frame();
    return f ? f->height() * px() : 0;
}

void Toy::setHidden(bool hidden) {
    backView_->setHidden(hidden);
    if (frontView_)
        frontView_->setHidden(hidden);
}

// ---------------------------------------------------------------- frame

void Toy::tick(double dt) {
    double s = manager_.scale();
    // While a pet carries the toy, physics is skipped: the position is derived from the pet each
    // tick. At scale 2 the toy sits 25.3 points to the side the pet faces, and 24 points up for a
    // dog or 10 otherwise.
    if (heldBy) {
        PetRoster* roster = manager_.roster();
        Cat* pet = roster ? roster->find(*heldBy) : nullptr;
        if (pet) {
            body.support = Support::held();
            body.supportFrame.reset();
            body.vel = {0, 0};
            roll = 0;
            double side = 11 * s * 1.15 * (pet->facingRight ? 1 : -1);
            body.pos = {pet->pos.x + side, pet->pos.y + (pet->isDog ? 12 : 5) * s};
            // One level above the carrier keeps the toy drawn in front of it; a ball gets its own
            // level back in the first tick after it is free.
            int level = pet->window()->level() + 1;
            if (back_->level() != level)
                back_->setLevel(level);
            setHidden(manager_.hides(body.pos) || pet->isOutside);
            update();
            return;
        }
        // A pet that is gone holds nothing: the toy drops where it was.
        heldBy.reset();
    }
    // A drag by the user also uses the held support but has no heldBy, so it must be exempt or the
    // toy would fall out of the hand.
    if (body.support.kind == Support::Kind::held && !dragging) {
        // Nobody holds it any more (the carrier let go without dropping it): it falls.
        body.support = Support::air();
        body.supportFrame.reset();
        body.bounced = true;
    }
    if (kind == ToyKind::ball && back_->level() != OverlayLevel::ball)
        back_->setLevel(OverlayLevel::ball);
    bool wasFlying = body.support.kind == Support::Kind::air;
    // Saved before the step, because landing may change the velocity. A ball landing at 200
    // sideways starts rolling at 140.
    double vxBefore = body.vel.dx;
    body.step(dt, halfWidth(), manager_.world());

    if (wasFlying && resting()) {
        roll = (kind == ToyKind::yarn || kind == ToyKind::ball) ? 0.7 * vxBefore : 0;
        // fellFar was set by an earlier tick in the air or by rolling off an edge, so a short,
        // slow drop leaves the cup upright. The flag is cleared at every landing.
        if (kind == ToyKind::cup && !tipped && fellFar) {
            tipped = true;
            tippedFor = 0;
            if (auto* sounds = manager_.sounds())
                sounds->system("Glass", 0.35f);
            manager_.note("cup fell off");
            if (PetRoster* roster = manager_.roster())
                for (Cat* c : roster->pets())
                    if (!c->isOutside)
                        c->watchedSomethingFall(body.pos);
        }
        fellFar = false;
    }

    if (body.support.onGround()) {
        rollAlong(dt);
    } else if (body.support.kind == Support::Kind::air) {
        if (body.vel.dy < -900)
            fellFar = true;
        rolled += body.vel.dx * dt * 0.5;
    }

    if (kind == ToyKind::cup && tipped) {
        tippedFor += dt;
        // The cup stays opaque for 35 seconds and then fades over five: at 37.5 its alpha is 0.5.
        // Dragging it sets it upright and opaque again.
        if (tippedFor > 35)
            back_->setAlpha(std::max(0.0, 1 - (tippedFor - 35) / 5));
    }
    setHidden(manager_.hides(body.pos));
    update();
}

void Toy::rollAlong(double dt) {
    // Decay alone never reaches zero, so a speed of 3 or less counts as standing still.
    if (std::fabs(roll) <= 3) {
        roll = 0;
        return;
    }
    double d = roll * dt;
    body.pos.x += d;
    rolled += d;
    // Raising to the power of dt makes the slowdown independent of the tick length: a ball rolling
    // at 100 is at 50 after one second, however many ticks that took.
    roll *= std::pow(friction(kind), dt);

    const World& world = manager_.world();
    double lo, hi;
    // On the floor the limits are the floor segment around the toy; on other ground they are the
    // edges of its screen.
    if (body.support.kind == Support::Kind::floor) {
        XRange r = world.floorSegment(body.pos);
        lo = r.lo;
        hi = r.hi;
    } else {
        Rect f = world.screenFor(body.pos).frame;
        lo = f.minX();
        hi = f.maxX();
    }
    double half = halfWidth();
    if (lo + half > body.pos.x) {
        body.pos.x = lo + half;
        // The toy bounces back at half speed. Taking the absolute value first makes it point
        // inward, so -80 at the left edge becomes 40.
        roll = std::fabs(roll) * 0.5;
    }
    if (hi - half < body.pos.x) {
        body.pos.x = hi - half;
        roll = -std::fabs(roll) * 0.5;
    }

    if (body.support.kind != Support::Kind::platform)
        return;
    auto top = world.platforms.find(body.support.windowID);
    if (top == world.platforms.end())
        return;
    // The toy's centre decides, not its edge, so it may overhang by up to half its width before it
    // falls.
    for (const XRange& r : top->second.segments)
        if (r.lo <= body.pos.x && body.pos.x <= r.hi)
            return;
    // Past the end of the visible top: over the edge it goes.
    body.support = Support::air();
    body.supportFrame.reset();
    body.bounced = true;
    body.vel = {roll * 0.8, 0};
    // Rolling off a window counts as a far fall whatever speed is reached later.
    fellFar = true;
    rolled += body.vel.dx * dt * 0.5;
}

// ---------------------------------------------------------------- windows

void Toy::update() {
    SpriteFramePtr f = frame();
    double p = px();
    double w = f ? f->width() * p : 0, h = f ? f->height() * p : 0;
    // Whole coordinates keep movements of less than a point from shifting the window. The bottom
    // edge lies one art pixel below the body's position.
    double x = double(roundedInt(body.pos.x - w / 2));
    double y = double(roundedInt(body.pos.y - p));
    auto place = [&](OverlayWindow& win, ToyView& view) {
        Rect r = win.frame();
        // Only a new size needs a redraw; a toy that merely moves keeps its picture.
        if (r.width != w || r.height != h)
            view.setNeedsDisplay();
        if (r.x != x || r.y != y || r.width != w || r.height != h)
            win.setFrame({x, y, w, h});
    };
    place(back_.overlay(), *backView_);
    backView_->show(f);
    if (front_) {
        place(front_->overlay(), *frontView_);
        frontView_->show(ToyArt::box()[1]);
    }
    // While a pet sits in the box, a click on its rim reaches the pet, not the box.
    if (kind == ToyKind::box)
        backView_->setPassTopRows(occupants.empty() ? 0 : 9);
}

// ---------------------------------------------------------------- the user's hand

void Toy::onMouse(const OverlayMouseEvent& e) {
    using K = OverlayMouseEvent::Kind;
    if (e.kind == K::down && e.button == MouseButton::right) {
        manager_.popUpMenu(*this, e.location);
        return;
    }
    // Drag events pass whatever button they report; mouseDragged() ignores them unless a left
    // press came first.
    if (e.button != MouseButton::left && e.kind != K::dragged)
        return;
    if (e.kind == K::down)
        mouseDown(e.location);
    else if (e.kind == K::dragged || (e.kind == K::moved && dragging))
        mouseDragged(e.location);
    else if (e.kind == K::up)
        mouseUp(e.location);
}

void Toy::mouseDown(Point at) {
    dragging = true;
    dragMoved = false;
    dragStart = at;
    // Remembers where the toy was gripped, so it does not jump to the pointer: pressed 10 to the
    // right of its position, it stays 10 to the left of the mouse.
    grab = {at.x - body.pos.x, at.y - body.pos.y};
    lastDrag = Sample{at, manager_.mediaNow()};
    throwVel = {0, 0};
}

void Toy::mouseDragged(Point to) {
    if (!dragging)
        return;
    if (!dragMoved) {
        // Below 4 points of movement the press is still a click, and a pet carrying the toy keeps
        // it.
        if (std::hypot(to.x - dragStart.x, to.y - dragStart.y) < 4)
            return;
        dragMoved = true;
        heldBy.reset();
        body.support = Support::held();
        body.supportFrame.reset();
        roll = 0;
        tipped = false;
        back_->setAlpha(1);
        manager_.picked(*this);
    }
    double now = manager_.mediaNow();
    // Samples a millisecond or less apart are left out, as dividing by so short a time would give
    // wild speeds. Each new speed is averaged with the last: from rest, 10 points in 0.01 s gives
    // 500, and the same again 750.
    if (lastDrag && now - lastDrag->t > 0.001) {
        double dt = now - lastDrag->t;
        throwVel = {0.5 * (to.x - lastDrag->p.x) / dt + 0.5 * throwVel.dx,
                    0.5 * (to.y - lastDrag->p.y) / dt + 0.5 * throwVel.dy};
    }
    lastDrag = Sample{to, now};
    body.pos = {to.x - grab.dx, to.y - grab.dy};
    update();
}

void Toy::mouseUp(Point at) {
    if (!dragging)
        return;
    dragging = false;
    if (!dragMoved) {
        manager_.clicked(*this);
        return;
    }
    body.support = Support::air();
    body.supportFrame.reset();
    body.bounced = kind == ToyKind::box || kind == ToyKind::cup;
    if (kind == ToyKind::ball)
        manager_.lastThrow = at;
    double k = kind == ToyKind::box ? 0.3 : 0.8;
    // A ball flung sideways at 3000 would leave at 2400 and is capped at 1600, while a box leaves
    // at 900. Downward speed is capped lower, at 800.
    body.vel = {clampInto(throwVel.dx * k, -1600, 1600), clampInto(throwVel.dy * k, -800, 1600)};
    manager_.dropped(*this);
}

Menu Toy::contextMenu() {
    Menu m;
    MenuItem head;
    head.title = std::string(title(kind));
    head.enabled = false;
    m.push_back(head);
    m.push_back(MenuItem::separatorItem());
    ToyManager* tm = &manager_;
    MenuItem item;
    if (kind == ToyKind::ball) {
        item.title = std::string(DogText::throwBall);
        item.action = [tm] { tm->throwBallFromMenu(); };
    } else {
        // The actions capture the manager and the kind's name rather than this toy, so a choice
        // does not depend on the toy still existing.
        std::string raw(toyKind::toString(kind));
        item.title = "Wegräumen";
        item.action = [tm, raw] { tm->removeFromMenu(raw); };
    }
    m.push_back(item);
    return m;
}

} // namespace px
