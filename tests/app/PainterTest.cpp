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
