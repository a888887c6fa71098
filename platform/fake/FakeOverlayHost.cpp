/*
 * Keeps overlays in memory and works out what a flush would send. Each window enters itself in its
 * host's list when constructed and leaves it when destroyed, so the host must still exist then.
 * Setters only change the wanted state; flush() compares it with the last sent state and counts
 * the differences. The pointer hold lives in the host, so a new holder displaces the old one.
 */
#include "platform/fake/FakeOverlayHost.h"

#include <algorithm>

namespace px {

FakeOverlayWindow::FakeOverlayWindow(FakeOverlayHost* host, const Rect& frame, int level)
    : host_(host), frame_(frame), level_(level) {
    host_->windows_.push_back(this);
}

FakeOverlayWindow::~FakeOverlayWindow() {
    if (host_->pointerHolder == this)
        host_->pointerHolder = nullptr;
    std::erase(host_->windows_, this);
}

void FakeOverlayWindow::holdPointer() {
    host_->pointerHolder = this;
}

void FakeOverlayWindow::releasePointer() {
    if (host_->pointerHolder == this)
        host_->pointerHolder = nullptr;
}

bool FakeOverlayWindow::holdsPointer() const {
    return host_->pointerHolder == this;
}

bool FakeOverlayHost::pressEscape() {
    FakeOverlayWindow* holder = pointerHolder;
    if (!holder)
        return false;
    // Cleared before delivery, so the handler already finds the pointer free and may take it
    // again.
    pointerHolder = nullptr;
    holder->deliver(OverlayMouseEvent{OverlayMouseEvent::Kind::up, MouseButton::left, mouse});
    return true;
}

void FakeOverlayWindow::setLevel(int level) {
    level_ = level;
    // A plain level ends any placement relative to another window.
    order_.reset();
}

void FakeOverlayWindow::orderAbove(std::uint32_t windowId) {
    level_ = 0;
    order_ = Order{true, windowId};
}

void FakeOverlayWindow::orderBelow(std::uint32_t windowId) {
    level_ = 0;
    order_ = Order{false, windowId};
}

void FakeOverlayWindow::setImage(PixelImagePtr image) {
    image_ = std::move(image);
    changed_.reset();
    ++imagesSet_;
}

void FakeOverlayWindow::updateImage(PixelImagePtr image, const PixelBox& changed) {
    setImage(std::move(image));
    // Must follow setImage(), which clears the box.
    changed_ = changed;
}

void FakeOverlayWindow::setIgnoresMouse(bool ignores) {
    if (ignores != ignores_)
        ++ignoreWrites_;
    ignores_ = ignores;
}

void FakeOverlayWindow::flush() {
    sent_ = {};
    // Runs before the comparisons, so a picture or frame set by the handler counts in this same
    // flush.
    if (visible_ && display_)
        display_();
    if (visible_ != shown_.visible) {
        ++(visible_ ? sent_.maps : sent_.unmaps);
        shown_.visible = visible_;
    }
    if (!(frame_ == shown_.frame)) {
        ++sent_.moves;
        shown_.frame = frame_;
    }
    // Equal pixels in a new image object count as unchanged: two separate 2x2 pictures with the
    // same argb add nothing to images.
    bool same = image_ == shown_.image ||
                (image_ && shown_.image && image_->width == shown_.image->width &&
                 image_->height == shown_.image->height && image_->argb == shown_.image->argb);
    if (!same) {
        ++sent_.images;
        shown_.image = image_;
    }
    if (!(mask_ == shown_.mask) || ignores_ != shown_.ignores) {
        ++sent_.masks;
        shown_.mask = mask_;
        shown_.ignores = ignores_;
    }
}

std::unique_ptr<OverlayWindow> FakeOverlayHost::create(const Rect& frame, int level) {
    return std::make_unique<FakeOverlayWindow>(this, frame, level);
}

void FakeOverlayHost::flush() {
    ++flushes;
    // A copy, since a display handler may create an overlay and grow the list mid-loop; that one
    // is first flushed next time.
    auto snapshot = windows_;
    for (auto* w : snapshot)
        w->flush();
}

} // namespace px
