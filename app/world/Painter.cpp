#include "app/world/Painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace px {

namespace {

std::uint32_t channel(std::uint32_t p, int shift) {
    return (p >> shift) & 0xff;
}

// A pixel coordinate as int; anything off the picture (however far, or infinite) lands just
// beyond its edge, so the conversion is always defined.
int toPixel(double v, int limit) {
    if (std::isnan(v))
        return 0;
    return int(std::clamp(v, -1.0, double(limit) + 1));
}

// Pixel columns (or rows) whose centres lie in [lo, hi).
std::pair<int, int> centresIn(double lo, double hi, int limit) {
    int a = toPixel(std::ceil(lo - 0.5), limit), b = toPixel(std::ceil(hi - 0.5), limit);
    return {std::max(a, 0), std::min(b, limit)};
}

} // namespace

void Painter::clear() {
    std::fill(t_.argb.begin(), t_.argb.end(), 0u);
}

std::uint32_t Painter::premultiplied(double red, double green, double blue, double alpha) {
    // NaN fails every comparison: it counts as 0.
    auto unit = [](double v) { return v > 0 ? std::min(v, 1.0) : 0.0; };
    auto byte = [&](double v) { return std::uint32_t(std::lround(unit(v) * 255)); };
    double a = unit(alpha);
    return byte(a) << 24 | byte(red * a) << 16 | byte(green * a) << 8 | byte(blue * a);
}

void Painter::blend(int x, int y, std::uint32_t src, int coverage256) {
    if (coverage256 <= 0)
        return;
    std::uint32_t& d = t_.argb[std::size_t(y) * t_.width + x];
    std::uint32_t out = 0;
    std::uint32_t sa = (channel(src, 24) * std::uint32_t(coverage256) + 128) >> 8;
    for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t s = (channel(src, shift) * std::uint32_t(coverage256) + 128) >> 8;
        std::uint32_t v = s + (channel(d, shift) * (255 - sa) + 127) / 255;
        out |= std::min<std::uint32_t>(v, 255) << shift;
    }
    d = out;
}

void Painter::drawImage(const PixelImage& src, const Rect& dest, double opacity, bool mirrored) {
    draw(src.width, src.height, dest, opacity, mirrored, [&src](int x, int y) { return src.pixel(x, y); });
}

void Painter::drawCanvas(const PixelCanvas& src, const Rect& dest, double opacity, bool mirrored) {
    const RGBA* pixels = src.pixels().data();
    const int width = src.width();
    // A source pixel covers several target pixels, and the target rows are drawn in order: each
    // source row is premultiplied once, when the first target row that shows it is drawn.
    thread_local std::vector<std::uint32_t> row;
    row.resize(std::size_t(width));
    int rowOf = -1;
    draw(width, src.height(), dest, opacity, mirrored, [&](int x, int y) {
        if (y != rowOf) {
            const RGBA* from = pixels + std::size_t(y) * width;
            for (int i = 0; i < width; ++i)
                row[std::size_t(i)] = from[i].premultipliedARGB32();
            rowOf = y;
        }
        return row[std::size_t(x)];
    });
}

template <class Pixel>
void Painter::draw(int width, int height, const Rect& dest, double opacity, bool mirrored, Pixel pixel) {
    if (width <= 0 || height <= 0 || !(dest.width > 0) || !(dest.height > 0) || !(opacity > 0))
        return;
    if (!std::isfinite(dest.x) || !std::isfinite(dest.y) || !std::isfinite(dest.width) ||
        !std::isfinite(dest.height))
        return;
    int coverage = int(std::lround(std::min(opacity, 1.0) * 256));
    // View y grows upwards; picture rows count from the top.
    double top = t_.height - dest.maxY();
    auto [x0, x1] = centresIn(dest.minX(), dest.maxX(), t_.width);
    auto [y0, y1] = centresIn(top, top + dest.height, t_.height);
    if (x0 >= x1 || y0 >= y1)
        return;
    // Nearest neighbour: the source column of every target column, worked out once.
    thread_local std::vector<int> columns;
    columns.resize(std::size_t(x1 - x0));
    for (int x = x0; x < x1; ++x) {
        int sx = std::clamp(int((x + 0.5 - dest.x) * width / dest.width), 0, width - 1);
        columns[std::size_t(x - x0)] = mirrored ? width - 1 - sx : sx;
    }
    for (int y = y0; y < y1; ++y) {
        int sy = std::clamp(int((y + 0.5 - top) * height / dest.height), 0, height - 1);
        std::uint32_t* out = t_.argb.data() + std::size_t(y) * t_.width;
        for (int x = x0; x < x1; ++x) {
            std::uint32_t p = pixel(columns[std::size_t(x - x0)], sy);
            if (p >> 24 == 0)
                continue;
            if (coverage >= 256 && p >> 24 == 255) {
                out[x] = p;
            } else {
                blend(x, y, p, coverage);
            }
        }
    }
}

void Painter::fillRoundedRect(const Rect& rect, double radius, std::uint32_t colour) {
    if (rect.isEmpty() || !std::isfinite(rect.x) || !std::isfinite(rect.y))
        return;
    double r = std::clamp(radius, 0.0, std::min(rect.width, rect.height) / 2);
    double top = t_.height - rect.maxY();
    int x0 = std::max(0, toPixel(std::floor(rect.minX()), t_.width));
    int x1 = std::min(t_.width, toPixel(std::ceil(rect.maxX()), t_.width));
    int y0 = std::max(0, toPixel(std::floor(top), t_.height));
    int y1 = std::min(t_.height, toPixel(std::ceil(top + rect.height), t_.height));
    // Coverage from 4 x 4 samples per pixel: enough for a smooth rim at these sizes.
    auto inside = [&](double px, double py) {
        double lx = px - rect.minX(), ly = py - top;
        if (lx < 0 || ly < 0 || lx > rect.width || ly > rect.height)
            return false;
        double cx = std::clamp(lx, r, rect.width - r), cy = std::clamp(ly, r, rect.height - r);
        double dx = lx - cx, dy = ly - cy;
        return dx * dx + dy * dy <= r * r;
    };
    // Away from the corners a sample is inside exactly when it lies within the rectangle, so a
    // pixel there is covered by (its column's samples inside) x (its row's): only pixels near a
    // corner need each sample tried. The sun's light is drawn this way many times a second.
    struct Span {
        int hits = 0;          // of the 4 samples, those within the rectangle's extent
        bool straight = false; // every sample clear of the corners' rounding
    };
    auto span = [](int pixel, double origin, double extent, double radius) {
        Span out;
        out.straight = true;
        for (int s = 0; s < 4; ++s) {
            double l = (pixel + (s + 0.5) / 4) - origin; // the very sums inside() makes
            out.hits += !(l < 0 || l > extent);
            out.straight = out.straight && l >= radius && l <= extent - radius;
        }
        return out;
    };
    thread_local std::vector<Span> columns;
    columns.resize(std::size_t(std::max(x1 - x0, 0)));
    for (int x = x0; x < x1; ++x)
        columns[std::size_t(x - x0)] = span(x, rect.minX(), rect.width, r);
    const bool opaque = colour >> 24 == 255;
    for (int y = y0; y < y1; ++y) {
        const Span row = span(y, top, rect.height, r);
        std::uint32_t* out = t_.argb.data() + std::size_t(y) * t_.width;
        for (int x = x0; x < x1; ++x) {
            const Span& column = columns[std::size_t(x - x0)];
            int hits = 0;
            if (row.straight || column.straight) {
                hits = row.hits * column.hits;
            } else {
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
            }
            if (hits == 16 && opaque)
                out[x] = colour;
            else
                blend(x, y, colour, hits * 16);
        }
    }
}

} // namespace px
