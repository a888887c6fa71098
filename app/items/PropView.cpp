/*
 * Keeps the frame and litter dirt last asked for and turns them into pixels only when the window
 * asks for a display. Changes through show() and setHidden() just raise a flag, and
 * displayIfNeeded() then builds the image and the input mask together, so what is seen and what
 * takes the mouse come from one canvas. The window calls back into this object, so the handlers
 * are cleared on destruction.
 */
#include "app/items/PropView.h"

#include "app/world/Painter.h"
#include "kit/props/PropLook.h"

#include <algorithm>
#include <cmath>

namespace px {

namespace {
int pixels(double points) {
    // Sizes end up between 0 and 4096, and a non-finite one becomes 0, which leaves an empty
    // image.
    return std::isfinite(points) ? int(std::clamp(std::lround(points), 0L, 4096L)) : 0;
}
} // namespace

PropView::PropView(OverlayWindow& window, std::function<void(const OverlayMouseEvent&)> onMouse)
    : window_(window) {
    window_.setDisplayHandler([this] { displayIfNeeded(); });
    window_.setMouseHandler(std::move(onMouse));
}

PropView::~PropView() {
    window_.setDisplayHandler(nullptr);
    window_.setMouseHandler(nullptr);
}

void PropView::show(SpriteFramePtr frame, double litterDirt) {
    int spots = PropLook::litterSpots(litterDirt);
    // Dirt is compared by its number of spots, so a rise that adds no clump causes no redraw.
    if (frame == frame_ && spots == PropLook::litterSpots(dirt_))
        return;
    frame_ = std::move(frame);
    dirt_ = litterDirt;
    needsDisplay_ = true;
}

void PropView::setHidden(bool hidden) {
    if (hidden == hidden_)
        return;
    hidden_ = hidden;
    needsDisplay_ = true;
}

void PropView::displayIfNeeded() {
    if (!needsDisplay_)
        return;
    needsDisplay_ = false;
    Rect f = window_.frame();
    int w = pixels(f.width), h = pixels(f.height);
    auto out = std::make_shared<PixelImage>();
    out->width = w;
    out->height = h;
    out->argb.assign(std::size_t(w) * std::size_t(h), 0u);
    OverlayMask mask(w, h);
    if (frame_ && !hidden_ && w > 0 && h > 0) {
        PixelCanvas canvas = PropLook::withLitter(frame_->canvas(), dirt_);
        auto image = canvas.makeImage();
        if (image)
            Painter(*out).drawImage(*image, {0, 0, double(w), double(h)});
        // The mouse belongs to the prop where its picture is solid.
        int fw = canvas.width(), fh = canvas.height();
        for (int y = 0; y < h; ++y) {
            // Nearest-row scaling: with 16 frame rows in a 48-pixel window, rows 0 to 2 read row 0
            // and row 47 reads row 15.
            int row = std::min(fh - 1, y * fh / h);
            for (int x = 0; x < w; ++x) {
                int col = std::min(fw - 1, x * fw / w);
                if (canvas.at(col, row).a > 24)
                    mask.set(x, y);
            }
        }
    }
    window_.setImage(std::move(out));
    window_.setInputMask(std::move(mask));
    window_.setIgnoresMouse(hidden_ || !frame_);
}

} // namespace px
