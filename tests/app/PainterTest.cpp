#include "app/world/Painter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace px;

// Geometry from physics or settings can be huge, infinite or NaN; drawing must stay defined
// (the sanitizers catch a float-to-int conversion out of range) and keep to the picture.
TEST(Painter, OutlandishGeometryIsClippedNotUndefined) {
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    PixelImage target{8, 8, std::vector<std::uint32_t>(64, 0)};
    PixelImage dot{1, 1, {0xFFFF0000u}};
    Painter p(target);
    p.drawImage(dot, Rect{-1e300, -1e300, 2e300, 2e300});
    EXPECT_EQ(target.pixel(3, 3), 0xFFFF0000u);
    p.clear();
    p.fillRoundedRect(Rect{0, 0, inf, 4}, 1, 0xFF00FF00u);
    p.fillRoundedRect(Rect{1e12, 0, 5, 5}, 1, 0xFF00FF00u);
    p.drawImage(dot, Rect{0, 0, 4, 4}, nan);
    EXPECT_EQ(Painter::premultiplied(1, 1, 1, nan), 0u);
    EXPECT_EQ(Painter::premultiplied(2, 0.5, nan, 1), 0xFFFF8000u);
    EXPECT_EQ(target.pixel(7, 0), 0u); // the infinite-width rectangle lies in the lower half only
}

// A canvas drawn directly must give the same pixels as its premultiplied bitmap, and mirrored the
// same as the flipped bitmap: pets facing left are drawn this way, and half-transparent pixels
// (shadows, whiskers) show a wrong premultiplication at once.
TEST(Painter, ACanvasDrawsLikeItsBitmapAndMirrorsLikeTheFlippedOne) {
    PixelCanvas art(3, 2);
    art.set(0, 0, RGBA(200, 100, 50, 255));
    art.set(1, 0, RGBA(90, 180, 30, 128));
    art.set(2, 1, RGBA(255, 255, 255, 10));
    for (bool mirrored : {false, true}) {
        for (double opacity : {1.0, 0.5}) {
            PixelImage viaCanvas{9, 6, std::vector<std::uint32_t>(54, 0xFF101010u)};
            PixelImage viaImage = viaCanvas;
            Painter(viaCanvas).drawCanvas(art, {1.5, 0.5, 6, 4}, opacity, mirrored);
            auto bitmap = (mirrored ? art.flippedHorizontally() : art).makeImage();
            ASSERT_TRUE(bitmap);
            Painter(viaImage).drawImage(*bitmap, {1.5, 0.5, 6, 4}, opacity);
            EXPECT_EQ(viaCanvas.argb, viaImage.argb) << "mirrored " << mirrored << ", opacity " << opacity;
            PixelImage mirroredImage{9, 6, std::vector<std::uint32_t>(54, 0xFF101010u)};
            Painter(mirroredImage).drawImage(*art.makeImage(), {1.5, 0.5, 6, 4}, opacity, mirrored);
            EXPECT_EQ(mirroredImage.argb, viaImage.argb);
        }
    }
}

// A rounded rectangle's coverage, sampled 4 x 4 in every pixel: the smoothing the painter's fast
// path (whole rows and columns clear of the corners) has to reproduce bit for bit, or a tag's
// rim and the sun's light would shift by a shade from one frame to the next.
TEST(Painter, RoundedRectanglesCoverEachPixelAsTheirSamplesSay) {
    struct Case {
        Rect rect;
        double radius;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {{2, 3, 20, 9}, 0, 0xFF336699u},            // whole pixels, square corners
        {{1.3, 0.6, 17.45, 7.2}, 0, 0x80402010u},   // fractional edges, translucent
        {{0.5, 1.25, 21, 10.5}, 5.25, 0xFFFFFFFFu}, // a tag: a half-height radius
        {{3.1, 2.9, 6.3, 6.3}, 10, 0xFF00FF00u},    // radius clamped to a circle
        {{-4.5, -3.2, 40, 30}, 2.5, 0x40FFE08Cu},   // hanging over every edge
        {{4, 4, 0.4, 12}, 0, 0xFF000000u},          // thinner than a pixel
    };
    for (const Case& c : cases) {
        PixelImage fast{24, 16, std::vector<std::uint32_t>(24 * 16, 0xFF102030u)};
        const PixelImage sampled = fast;
        Painter(fast).fillRoundedRect(c.rect, c.radius, c.colour);

        const double r = std::clamp(c.radius, 0.0, std::min(c.rect.width, c.rect.height) / 2);
        const double top = sampled.height - c.rect.maxY();
        for (int y = 0; y < sampled.height; ++y)
            for (int x = 0; x < sampled.width; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        double lx = (x + (sx + 0.5) / 4) - c.rect.minX(), ly = (y + (sy + 0.5) / 4) - top;
                        if (lx < 0 || ly < 0 || lx > c.rect.width || ly > c.rect.height)
                            continue;
                        double dx = lx - std::clamp(lx, r, c.rect.width - r);
                        double dy = ly - std::clamp(ly, r, c.rect.height - r);
                        hits += dx * dx + dy * dy <= r * r;
                    }
                // the expected pixel: the colour laid over the old one at the sampled coverage
                std::uint32_t expected = sampled.pixel(x, y);
                if (hits > 0) {
                    const std::uint32_t a = (c.colour >> 24) * std::uint32_t(hits * 16);
                    const std::uint32_t sa = (a + 128) >> 8;
                    std::uint32_t out = 0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        std::uint32_t s =
                            (((c.colour >> shift) & 0xff) * std::uint32_t(hits * 16) + 128) >> 8;
                        std::uint32_t v = s + (((expected >> shift) & 0xff) * (255 - sa) + 127) / 255;
                        out |= std::min<std::uint32_t>(v, 255) << shift;
                    }
                    expected = out;
                }
                ASSERT_EQ(fast.pixel(x, y), expected)
                    << "pixel " << x << "," << y << " of the rectangle at " << c.rect.x << "," << c.rect.y
                    << " radius " << c.radius;
            }
    }
}
