#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace px {

// A finished bitmap ready to hand to a window system or a painter: premultiplied ARGB32, one
// std::uint32_t per pixel (0xAARRGGBB in native byte order), rows from the top, no padding.
// This is exactly QImage::Format_ARGB32_Premultiplied and the pixel format of a 32-bit ARGB X visual
// on a little-endian host, so views upload it without converting. Immutable once made and shared.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;

    std::uint32_t pixel(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t alphaAt(int x, int y) const { return static_cast<std::uint8_t>(pixel(x, y) >> 24); }
};

using PixelImagePtr = std::shared_ptr<const PixelImage>;

// A box of a picture's pixels: columns x to x + width - 1, rows y to y + height - 1.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    // The smallest box holding both; an empty one adds nothing.
    PixelBox united(const PixelBox& o) const {
        if (o.empty())
            return *this;
        if (empty())
            return o;
        int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
        int x1 = std::max(x + width, o.x + o.width), y1 = std::max(y + height, o.y + o.height);
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // The part of it inside a picture `w` x `h` (empty when none is).
    PixelBox clippedTo(int w, int h) const {
        w = std::max(w, 0), h = std::max(h, 0);
        int x0 = std::clamp(x, 0, w), y0 = std::clamp(y, 0, h);
        int x1 = std::clamp(x + std::max(width, 0), x0, w), y1 = std::clamp(y + std::max(height, 0), y0, h);
        return {x0, y0, x1 - x0, y1 - y0};
    }
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

} // namespace px
