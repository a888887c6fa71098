#pragma once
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

} // namespace px
