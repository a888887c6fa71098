/*
 * Shows a finished photo in a small overlay window that animates itself and then goes away. A
 * single static slot owns the toast: show() fills it, current() reads it and close() empties it. A
 * repeating timer drives step(), which derives position and opacity from the elapsed time and ends
 * the toast after its life.
 */
#include "app/menu/PhotoToast.h"

#include "app/world/OverlayLevel.h"
#include "platform/OverlayHost.h"
#include "platform/OverlayWindow.h"

#include <algorithm>
#include <cmath>

namespace px {

namespace {

std::unique_ptr<PhotoToast>& slot() {
    static std::unique_ptr<PhotoToast> toast;
    return toast;
}

} // namespace

double PhotoToast::height(Size polaroid) {
    // A 600 x 700 polaroid gives 700 * 300 / 600 = 350, so 380 with the border; a width of 0 gives
    // 30 instead of a division by zero.
    const double th = polaroid.width > 0 ? polaroid.height * 300 / polaroid.width : 0;
    return th + 30;
}

PhotoToast* PhotoToast::current() {
    return slot().get();
}

void PhotoToast::show(Collaborators c, PixelImagePtr picture, Size size, std::optional<std::filesystem::path> file) {
    // The old toast goes first, so its timer and window are gone before the new ones are created.
    slot().reset();
    slot().reset(new PhotoToast(std::move(c), std::move(picture), size, std::move(file)));
}

PhotoToast::PhotoToast(Collaborators c, PixelImagePtr picture, Size size, std::optional<std::filesystem::path> file)
    : c_(std::move(c)), file_(std::move(file)) {
    const double h = height(size);
    const Rect v = c_.visibleFrame ? c_.visibleFrame().value_or(Rect{0, 0, 1440, 900}) : Rect{0, 0, 1440, 900};
    // It starts just above the visible frame and slides down until its top is 20 points inside.
    startY_ = v.maxY() + 10;
    // With a top edge of 900 and h = 380 this is 500, which puts the toast's top at 880.
    targetY_ = v.maxY() - (h - 30) - 50;
    window_ = c_.overlays.create({v.midX() - width / 2, startY_, width, h}, OverlayLevel::photoToast);
    window_->setImage(std::move(picture));
    window_->setAlpha(1);
    window_->setIgnoresMouse(false);
    window_->setMouseHandler([this](const OverlayMouseEvent& e) {
        if (e.kind == OverlayMouseEvent::Kind::down && e.button == MouseButton::left)
            // The click ends this toast: finish the event first.
            c_.queue.post([] {
                if (auto* toast = current())
                    toast->click();
            });
    });
    window_->orderFront();
    timer_ = c_.queue.every(tick, [this] { step(); });
}

PhotoToast::~PhotoToast() {
    // The timer's callback holds this, so it must not outlive the toast.
    if (timer_)
        c_.queue.cancel(*timer_);
    if (window_)
        window_->orderOut();
}

void PhotoToast::step() {
    t_ += tick;
    if (t_ < slideTime) {
        // Cubic ease-out: halfway through the slide p is already 1 - 0.5³ = 0.875.
        const double p = 1 - std::pow(1 - t_ / slideTime, 3);
        Rect f = window_->frame();
        f.y = startY_ + (targetY_ - startY_) * p;
        window_->setFrame(f);
    }
    if (t_ > fadeFrom)
        window_->setAlpha(std::max(0.0, 1 - (t_ - fadeFrom) * 2));
    // Must stay the last statement: close() may destroy this object.
    if (t_ > life)
        close();
}

void PhotoToast::click() {
    if (file_ && c_.reveal)
        c_.reveal(*file_);
    close();
}

void PhotoToast::close() {
    if (slot().get() == this)
        slot().reset(); // destroys this
}

} // namespace px
