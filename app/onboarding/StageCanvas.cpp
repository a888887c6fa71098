/*
 * Draws rectangles, ellipses, scaled pictures and small symbols into a pixel canvas without
 * antialiasing. Shapes turn their edges into pixel ranges by one shared rule, look up their colour
 * in the palette and send each covered pixel through one blending step, which also guards the
 * canvas bounds. Symbols are built from the rectangle and ellipse fills, so they follow the same
 * rules.
 */
#include "app/onboarding/StageCanvas.h"

#include <algorithm>
#include <cmath>

namespace px {

namespace {
// The pixels whose centres lie in [lo, hi).
std::pair<int, int> span(double lo, double hi) {
    // A pixel n has its centre at n + 0.5, so 0.5 to 2.5 gives 0 and 2: pixels 0 and 1, the end
    // being exclusive. Shapes that share an edge therefore neither overlap nor leave a gap.
    return {int(std::ceil(lo - 0.5)), int(std::ceil(hi - 0.5))};
}
std::uint8_t byte(double v) {
    return std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
}
} // namespace

std::map<StageColor, RGBA> StageCanvas::lightPalette() {
    return {{StageColor::floor, RGBA::fromHex("#F6CFAE")}, {StageColor::floorEdge, RGBA::fromHex("#EBB792")},
            {StageColor::heart, RGBA::fromHex("#E2604A")}, {StageColor::device, RGBA::fromHex("#6E5546")},
            {StageColor::paw, RGBA::fromHex("#C94F3A")},   {StageColor::shadow, RGBA{0, 0, 0, 255}}};
}

StageCanvas::StageCanvas(PixelCanvas& target, std::map<StageColor, RGBA> palette)
    : target_(target), palette_(std::move(palette)) {}

// A colour missing from the palette is drawn as opaque black.
RGBA StageCanvas::colour(StageColor c) const {
    auto it = palette_.find(c);
    return it == palette_.end() ? RGBA{0, 0, 0, 255} : it->second;
}

// Source-over with straight, not premultiplied, alpha. The weighted sum is divided by the
// resulting alpha to get straight colour back: black at opacity 0.5 over opaque white gives 127.5,
// stored as 128.
void StageCanvas::blend(int x, int y, RGBA c, double opacity) {
    if (!target_.inBounds(x, y))
        return;
    const double a = c.a / 255.0 * std::clamp(opacity, 0.0, 1.0);
    if (a <= 0)
        return;
    RGBA d = target_.at(x, y);
    const double da = d.a / 255.0;
    const double oa = a + da * (1 - a);
    auto channel = [&](double s, double t) { return oa > 0 ? (s * a + t * da * (1 - a)) / oa : 0.0; };
    target_.set(
        x, y,
        RGBA{byte(channel(c.r, d.r)), byte(channel(c.g, d.g)), byte(channel(c.b, d.b)), byte(oa * 255)});
}

void StageCanvas::fillRect(const Rect& r, StageColor color, double opacity) {
    auto [x0, x1] = span(r.minX(), r.maxX());
    auto [y0, y1] = span(r.minY(), r.maxY());
    RGBA c = colour(color);
    for (int y = std::max(y0, 0); y < std::min(y1, target_.height()); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, target_.width()); ++x)
            blend(x, y, c, opacity);
}

void StageCanvas::fillEllipse(const Rect& r, StageColor color, double opacity) {
    // The radii are divisors below, so an empty rect has to leave first.
    if (r.isEmpty())
        return;
    auto [x0, x1] = span(r.minX(), r.maxX());
    auto [y0, y1] = span(r.minY(), r.maxY());
    RGBA c = colour(color);
    const double rx = r.width / 2, ry = r.height / 2;
    // These loops are not clipped to the canvas; blend drops the pixels outside it.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            double dx = (x + 0.5 - r.midX()) / rx, dy = (y + 0.5 - r.midY()) / ry;
            if (dx * dx + dy * dy <= 1)
                blend(x, y, c, opacity);
        }
}

void StageCanvas::image(const PixelImage& picture, const Rect& r) {
    if (picture.width <= 0 || picture.height <= 0 || r.isEmpty())
        return;
    auto [x0, x1] = span(r.minX(), r.maxX());
    auto [y0, y1] = span(r.minY(), r.maxY());
    for (int y = std::max(y0, 0); y < std::min(y1, target_.height()); ++y) {
        // Nearest-neighbour sampling at the pixel's centre: with 4 source rows over a height of 8,
        // the fourth target row reads 3.5 / 8 * 4 = 1.75, so row 1. The clamp keeps rounding at
        // the edges inside the picture.
        int sy = std::clamp(int((y + 0.5 - r.minY()) / r.height * picture.height), 0, picture.height - 1);
        for (int x = std::max(x0, 0); x < std::min(x1, target_.width()); ++x) {
            int sx = std::clamp(int((x + 0.5 - r.minX()) / r.width * picture.width), 0, picture.width - 1);
            std::uint32_t p = picture.pixel(sx, sy);
            std::uint8_t a = std::uint8_t(p >> 24);
            // Nothing to draw, and the division by alpha below needs it above zero.
            if (a == 0)
                continue;
            // The picture is premultiplied.
            auto un = [&](int shift) { return byte(double((p >> shift) & 0xFF) * 255.0 / a); };
            // blend expects straight colour, so alpha is divided out first: a stored 64 at alpha
            // 128 becomes 128.
            blend(x, y, RGBA{un(16), un(8), un(0), a}, 1);
        }
    }
}

void StageCanvas::symbol(std::string_view name, const Rect& r, StageColor color) {
    if (name == "pawprint.fill") {
        // A pad and four toes.
        const double u = r.width / 16;
        // Both axes use the unit taken from the width, so the rect's height does not affect the
        // paw. The outer toes sit 3 units lower than the inner ones.
        fillEllipse({r.x + 4 * u, r.y + 7 * u, 8 * u, 8 * u}, color);
        for (double tx : {1.0, 5.0, 9.0, 13.0})
            fillEllipse({r.x + tx * u - 1 * u, r.y + (tx == 1 || tx == 13 ? 4 : 1) * u, 4 * u, 5 * u}, color);
        return;
    }
    // A device: its screen as a 2-point frame; a laptop gets its base below.
    Rect screen = r;
    // In a 40 by 30 rect the laptop's screen is 32 by 24 and its base starts at 26, leaving a
    // 2-point gap. Any other name gets the frame around the whole rect and no base.
    if (name == "laptopcomputer")
        screen = {r.x + 4, r.y, r.width - 8, r.height - 6};
    else if (name == "display")
        screen = {r.x, r.y, r.width, r.height - 8};
    fillRect({screen.x, screen.y, screen.width, 2}, color);
    fillRect({screen.x, screen.maxY() - 2, screen.width, 2}, color);
    fillRect({screen.x, screen.y, 2, screen.height}, color);
    fillRect({screen.maxX() - 2, screen.y, 2, screen.height}, color);
    if (name == "laptopcomputer")
        fillRect({r.x, r.maxY() - 4, r.width, 3}, color);
    else if (name == "display")
        fillRect({r.midX() - 6, r.maxY() - 4, 12, 3}, color);
}

} // namespace px
