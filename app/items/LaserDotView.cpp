/*
 * Paints the laser dot into a fresh transparent image as five concentric discs, with no state kept
 * between calls.
 */
#include "app/items/LaserDotView.h"

#include "app/world/Painter.h"

namespace px {

PixelImagePtr LaserDotView::render() const {
    auto out = std::make_shared<PixelImage>();
    out->width = size;
    out->height = size;
    out->argb.assign(std::size_t(size) * size, 0u);
    Painter p(*out);
    struct Disc {
        double diameter, red, green, blue, alpha;
    };
    // Ordered from large to small, so the bright core lands on top of the glow. A flicker of 0.85
    // lowers the outermost alpha from 0.12 to 0.102, while the two inner discs stay opaque.
    const Disc discs[] = {
        {20, 1.0, 0.05, 0.05, 0.12 * flicker},
        {14, 1.0, 0.05, 0.05, 0.22 * flicker},
        {10, 1.0, 0.05, 0.05, 0.45 * flicker},
        {6, 1.0, 0.35, 0.3, 1.0},
        {2.4, 1.0, 0.85, 0.8, 1.0},
    };
    const double c = size / 2.0;
    for (const Disc& d : discs) {
        const double r = d.diameter / 2;
        p.fillRoundedRect({c - r, c - r, d.diameter, d.diameter}, r,
                          Painter::premultiplied(d.red, d.green, d.blue, d.alpha));
    }
    return out;
}

} // namespace px
