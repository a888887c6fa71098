/*
 * Runs one click capture from opening to its end. open() shows the hint, starts the idle timer and
 * tries to take the pointer, repeating on a timer while that fails. Input then arrives in
 * handle(), which restarts the idle period, informs the owner or ends the session. The idle
 * timeout, the last failed try, an ending key and the owner all meet in end(), and the ended_ flag
 * makes every later call a no-op.
 */
#include "app/items/CaptureSession.h"

#include "app/world/OverlayLevel.h"
#include "app/world/Painter.h"
#include "app/world/TextRenderer.h"
#include "kit/core/Log.h"

#include <cmath>

namespace px {

CaptureSession::CaptureSession(Spec spec, CaptureScreens& screens, MainQueue& queue, OverlayHost& overlays,
                               TextRenderer* text, std::optional<Screen> mainScreen)
    : spec_(std::move(spec)), screens_(screens), queue_(queue), overlays_(overlays), text_(text),
      mainScreen_(std::move(mainScreen)) {}

// Destroying alive_ with the session expires the weak pointers held by the callbacks, so one that
// still arrives does not touch the session. The view goes before the window whose overlay it was
// built on.
CaptureSession::~CaptureSession() {
    *alive_ = false;
    if (idleTimer_)
        queue_.cancel(*idleTimer_);
    if (retryTimer_)
        queue_.cancel(*retryTimer_);
    surface_.reset();
    hintView_.reset();
    hintWindow_.reset();
}

// Centred on the full frame but placed below the top of the work area, with y growing upwards. On
// a frame 1440 wide from x 0 with the work area's top at 875, a 200 by 33 pill lands at x 620, y
// 824.
Rect CaptureSession::hintFrame(const Screen& main, double width, double height) {
    double top = main.visibleFrame.maxY();
    return {main.frame.minX() + (main.frame.width - width) / 2, top - 18 - height, width, height};
}

// Text of 120 by 17 gives a 156 by 33 picture. Null when the text cannot be rendered; open() then
// goes on without a hint.
PixelImagePtr CaptureSession::hintPicture(TextRenderer& text, std::string_view hint) {
    auto line = text.render(hint, 14, RGBA::white);
    if (!line)
        return nullptr;
    double w = line->width, h = line->height;
    auto out = std::make_shared<PixelImage>();
    out->width = int(w + 36);
    out->height = int(h + 16);
    out->argb.assign(std::size_t(out->width) * std::size_t(out->height), 0u);
    Painter p(*out);
    p.fillRoundedRect({0, 0, double(out->width), double(out->height)}, out->height / 2.0,
                      Painter::premultiplied(0.08, 0.08, 0.08, 0.78));
    p.drawImage(*line, {18, 8, w, h});
    return out;
}

void CaptureSession::open() {
    if (ended_ || surface_)
        return;
    if (text_ && mainScreen_ && !spec_.hint.empty())
        if (auto pill = hintPicture(*text_, spec_.hint)) {
            hintWindow_ = std::make_unique<ItemWindow>(overlays_, Size{0, 0}, OverlayLevel::clickCapture);
            hintView_ = std::make_unique<CloudView>(hintWindow_->overlay());
            hintWindow_->overlay().setFrame(hintFrame(*mainScreen_, pill->width, pill->height));
            hintView_->setImage(pill);
            hintWindow_->overlay().orderFront();
        }
    // The idle period runs from here, so time spent retrying for the pointer counts towards it.
    poke();
    take(0);
}

void CaptureSession::take(int attempt) {
    if (ended_ || surface_)
        return;
    CaptureLook look;
    look.cursor = spec_.cursor;
    look.cursorImage = spec_.cursorImage;
    look.hotX = spec_.hotX;
    look.hotY = spec_.hotY;
    std::weak_ptr<bool> alive = alive_;
    surface_ = screens_.open(look, [this, alive](const CaptureEvent& e) {
        if (!alive.expired())
            handle(e);
    });
    if (surface_)
        return;
    // Another program holds the pointer: mostly only a moment (a window manager finishing a
    // click, a menu closing). Until it is given back the clicks would still go to the windows
    // below, so the session is only over once it stays taken.
    if (attempt + 1 >= takeAttempts) {
        // Attempts count from 0, so the twentieth failure ends it after 19 waits of 0.1 seconds,
        // about 1.9 seconds in all.
        log::warn("capture: another program holds the pointer; the click capture ends");
        end();
        return;
    }
    retryTimer_ = queue_.after(takeInterval, [this, alive, attempt] {
        if (alive.expired())
            return;
        // This timer has fired, so its id is forgotten before take() may store a new one.
        retryTimer_.reset();
        take(attempt + 1);
    });
}

void CaptureSession::poke() {
    if (ended_)
        return;
    if (idleTimer_)
        queue_.cancel(*idleTimer_);
    std::weak_ptr<bool> alive = alive_;
    idleTimer_ = queue_.after(spec_.idleTimeout, [this, alive] {
        if (alive.expired())
            return;
        idleTimer_.reset();
        end();
    });
}

void CaptureSession::end() {
    if (ended_)
        return;
    // Set before anything else, so that a call coming back in from the cleanup or from onEnd
    // returns at once and the owner is told only once.
    ended_ = true;
    if (idleTimer_) {
        queue_.cancel(*idleTimer_);
        idleTimer_.reset();
    }
    if (retryTimer_) {
        queue_.cancel(*retryTimer_);
        retryTimer_.reset();
    }
    surface_.reset();
    // The hint is only taken off the screen here; its window lives until the session is destroyed.
    if (hintWindow_)
        hintWindow_->overlay().orderOut();
    if (spec_.onEnd) {
        // The owner may drop this session from its end handler.
        auto onEnd = spec_.onEnd;
        onEnd();
    }
}

void CaptureSession::handle(const CaptureEvent& e) {
    if (ended_)
        return;
    using K = CaptureEvent::Kind;
    switch (e.kind) {
    case K::leftDown:
        // The idle period restarts before the owner is told, so nothing of the session is needed
        // once the handler returns.
        poke();
        if (spec_.onClick)
            spec_.onClick(e.location);
        break;
    case K::moved:
        if (spec_.onMove) {
            poke();
            spec_.onMove(e.location);
        }
        break;
    case K::rightDown:
    case K::escape:
    case K::returnKey:
        end();
        break;
    case K::otherKey:
        break;
    }
}

} // namespace px
