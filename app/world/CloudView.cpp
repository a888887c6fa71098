/*
 * Scales a shared picture to the window's pixel size and hands the window the result. Setting a
 * picture only marks the view stale; the window's display handler does the drawing.
 */
#include "app/world/CloudView.h"

#include "app/world/Painter.h"

#include <algorithm>
#include <cmath>

namespace px {

CloudView::CloudView(OverlayWindow& window) : window_(window) {
    window_.setDisplayHandler([this] { displayIfNeeded(); });
}

CloudView::~CloudView() {
    // The handler captured this, so it must go first; the window has to outlive the view.
    window_.setDisplayHandler(nullptr);
}

void CloudView::setImage(PixelImagePtr image) {
    if (image == image_)
        return;
    image_ = std::move(image);
    needsDisplay_ = true;
}

void CloudView::displayIfNeeded() {
    Rect f = window_.frame();
    int w = std::isfinite(f.width) ? int(std::clamp(std::lround(f.width), 0L, 4096L)) : 0;
    int h = std::isfinite(f.height) ? int(std::clamp(std::lround(f.height), 0L, 4096L)) : 0;
    // Moving the window without resizing it costs no redraw.
    if (!needsDisplay_ && w == drawnWidth_ && h == drawnHeight_)
        return;
    needsDisplay_ = false;
    drawnWidth_ = w;
    drawnHeight_ = h;
    auto out = std::make_shared<PixelImage>();
    out->width = w;
    out->height = h;
    out->argb.assign(std::size_t(w) * h, 0u);
    if (image_)
        Painter(*out).drawImage(*image_, {0, 0, double(w), double(h)});
    window_.setImage(std::move(out));
}

} // namespace px
