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
