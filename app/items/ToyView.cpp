/*
 * Turns a toy's current picture into a window image and a matching click mask. The setters only
 * record a change and mark the view dirty; the window's display handler then calls
 * displayIfNeeded, which rebuilds image and mask together so that they agree.
 */
#include "app/items/ToyView.h"

#include "app/world/Painter.h"

#include <algorithm>
#include <cmath>

namespace px {

namespace {
// Rounds to whole pixels within 0 to 4096; a size that is not finite becomes 0, which draws
// nothing.
int toyPixels(double points) {
    return std::isfinite(points) ? int(std::clamp(std::lround(points), 0L, 4096L)) : 0;
}
} // namespace

ToyView::ToyView(OverlayWindow& window, std::function<void(const OverlayMouseEvent&)> onMouse)
    : window_(window) {
    window_.setDisplayHandler([this] { displayIfNeeded(); });
    window_.setMouseHandler(std::move(onMouse));
}

// The display handler captures this view, so it must be gone before the view is. The window
// therefore has to outlive its view.
ToyView::~ToyView() {
    window_.setDisplayHandler(nullptr);
    window_.setMouseHandler(nullptr);
}

void ToyView::show(SpriteFramePtr frame) {
    // Compares pointers, not pixels.
    if (frame == frame_)
        return;
    frame_ = std::move(frame);
    needsDisplay_ = true;
}

void ToyView::setHidden(bool hidden) {
    if (hidden == hidden_)
        return;
    hidden_ = hidden;
    needsDisplay_ = true;
}

void ToyView::setPassTopRows(int rows) {
    if (rows == passTop_)
        return;
    passTop_ = rows;
    needsDisplay_ = true;
}

void ToyView::displayIfNeeded() {
    if (!needsDisplay_)
        return;
    needsDisplay_ = false;
    Rect f = window_.frame();
    int w = toyPixels(f.width), h = toyPixels(f.height);
    auto out = std::make_shared<PixelImage>();
    out->width = w;
    out->height = h;
    out->argb.assign(std::size_t(w) * std::size_t(h), 0u);
    OverlayMask mask(w, h);
    // When hidden or without a picture, the blank image and empty mask are still sent, which wipes
    // what was shown before.
    if (frame_ && !hidden_ && w > 0 && h > 0) {
        Painter(*out).drawCanvas(frame_->canvas(), {0, 0, double(w), double(h)});
        int fw = frame_->width(), fh = frame_->height();
        for (int y = 0; y < h; ++y) {
            // Maps a window row back to an art row: with 16 art rows in 48 pixels, y 5 falls in
            // row 1. With passTop_ at 4, y 0 to 11 let clicks through.
            int row = std::min(fh - 1, y * fh / h);
            if (row < passTop_)
                continue;
            for (int x = 0; x < w; ++x) {
                int col = std::min(fw - 1, x * fw / w);
                if (frame_->opaque(col, row, true))
                    mask.set(x, y);
            }
        }
    }
    window_.setImage(std::move(out));
    window_.setInputMask(std::move(mask));
    window_.setIgnoresMouse(hidden_ || !frame_);
}

} // namespace px
