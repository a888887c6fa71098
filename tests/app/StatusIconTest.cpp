/*
 * Pins the status icon's pixel mask on its 14 by 12 canvas: 112 pixels take the requested ink
 * unchanged, every other one must be fully transparent, and spot checks fix where corners and
 * holes lie.
 */
#include "app/menu/StatusIcon.h"

#include <gtest/gtest.h>

using namespace px;

TEST(StatusIcon, CatFaceWithEarsEyesAndNose) {
    const RGBA ink(10, 20, 30, 255);
    auto c = StatusIcon::canvas(ink);
    ASSERT_EQ(c.width(), 14);
    ASSERT_EQ(c.height(), 12);
    int coloured = 0;
    for (const auto& p : c.pixels()) {
        if (p == ink)
            ++coloured;
        else
            EXPECT_EQ(p.a, 0);
    }
    EXPECT_EQ(coloured, 112);
    // Ear tips, the eye holes, the nose hole, the chin.
    EXPECT_EQ(c.at(1, 0), ink);
    EXPECT_EQ(c.at(12, 0), ink);
    EXPECT_EQ(c.at(0, 0).a, 0);
    for (auto [x, y] : {std::pair{3, 5}, {4, 6}, {9, 5}, {10, 6}, {6, 8}, {7, 8}})
        EXPECT_EQ(c.at(x, y).a, 0) << x << "," << y;
    EXPECT_EQ(c.at(4, 11), ink);
    EXPECT_EQ(c.at(3, 11).a, 0);
}
