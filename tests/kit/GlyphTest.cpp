/*
 * Checks the small pictures drawn from character art, the cache that turns them into images, and
 * the particles that carry them. Each picture is its art plus a one-pixel margin for the outline,
 * so art column c and row r land at pixel (c + 1, r + 1). The tests check sizes, colours and
 * outline on the canvas, then compare the cached image with that canvas.
 */
#include "kit/sprites/Glyph.h"
#include "kit/core/Random.h"
#include "kit/sprites/GlyphCache.h"
#include "kit/sprites/Particle.h"

#include <gtest/gtest.h>

using namespace px;

namespace {
// The outline colour expected in each picture.
const RGBA ink{40, 28, 40, 255};
RGBA hex(const char* h) {
    return RGBA::fromHex(h);
}
} // namespace

TEST(Glyph, ImageSizesAreTheArtPlusAMargin) {
    struct Case {
        Glyph g;
        int w, h;
    } cases[] = {
        {Glyph::heart, 9, 8},   {Glyph::z, 6, 6},        {Glyph::bang, 3, 8},     {Glyph::fish, 11, 7},
        {Glyph::treat, 8, 5},   {Glyph::drop, 5, 5},     {Glyph::sand, 4, 3},     {Glyph::kibble, 4, 4},
        {Glyph::sniff, 6, 4},   {Glyph::dust, 4, 3},     {Glyph::stink, 4, 7},    {Glyph::chicken, 11, 9},
        {Glyph::steak, 11, 8},  {Glyph::tunaCan, 11, 8}, {Glyph::sausage, 10, 8}, {Glyph::mouse, 12, 7},
        {Glyph::shrimp, 10, 8},
    };
    // Makes a newly added glyph fail here until it gets a row in the table.
    ASSERT_EQ(std::size(cases), glyph::allCases.size());
    for (const auto& c : cases) {
        auto canvas = glyph::canvas(c.g);
        EXPECT_EQ(canvas.width(), c.w) << glyph::toString(c.g);
        EXPECT_EQ(canvas.height(), c.h) << glyph::toString(c.g);
        // The margin holds only outline; the art never touches the border.
        for (int x = 0; x < canvas.width(); ++x)
            for (int y : {0, canvas.height() - 1}) {
                // The outline grows from the art into the margin, so a border pixel is either ink
                // or empty. Any other colour would mean that the art reaches the edge and its
                // outline is cut off.
                RGBA p = canvas.at(x, y);
                EXPECT_TRUE(p == RGBA::clear || p == ink) << glyph::toString(c.g) << " " << x << "," << y;
            }
        auto image = GlyphCache::image(c.g);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.w);
        EXPECT_EQ(image->height, c.h);
    }
}

TEST(Glyph, CharacterColoursDependOnTheGlyph) {
    // One letter can mean different colours in different glyphs, or nothing: 't' is orange in the
    // shrimp, pink in the mouse and undefined in the fish. An unknown letter gives no colour
    // instead of a default.
    struct Case {
        Glyph g;
        char c;
        std::optional<RGBA> colour;
    } cases[] = {
        {Glyph::heart, 'X', hex("#FF6B8B")},   {Glyph::treat, 'o', hex("#7A4520")},
        {Glyph::fish, 'o', hex("#28303C")},    {Glyph::mouse, 'o', hex("#28303C")},
        {Glyph::shrimp, 'o', hex("#28303C")},  {Glyph::chicken, 'o', hex("#A85E22")},
        {Glyph::sausage, 'o', hex("#8E3A22")}, {Glyph::chicken, 'h', hex("#F2B66B")},
        {Glyph::sausage, 'h', hex("#E58A6A")}, {Glyph::shrimp, 'h', hex("#FFC2A0")},
        {Glyph::treat, 'h', hex("#E2A766")},   {Glyph::steak, 'w', hex("#F6F1E7")},
        {Glyph::steak, 'f', hex("#F3D9C4")},   {Glyph::tunaCan, 's', hex("#C9D1D9")},
        {Glyph::sausage, 'k', hex("#E8DCC4")}, {Glyph::shrimp, 't', hex("#E0663A")},
        {Glyph::mouse, 't', hex("#F2A0B0")},   {Glyph::fish, 't', std::nullopt},
        {Glyph::mouse, 'e', hex("#F2A0B0")},   {Glyph::mouse, 'p', hex("#F2A0B0")},
        {Glyph::shrimp, 'e', std::nullopt},    {Glyph::heart, '.', std::nullopt},
        {Glyph::heart, 'Q', std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(glyph::colorFor(c.g, c.c), c.colour) << glyph::toString(c.g) << " '" << c.c << "'";

    // In the drawn images: the shrimp's and the mouse's tails, and the treat's dark spot.
    EXPECT_EQ(glyph::canvas(Glyph::shrimp).at(7, 4), hex("#E0663A")); // row 3 "X.....tt"
    EXPECT_EQ(glyph::canvas(Glyph::mouse).at(8, 4), hex("#F2A0B0"));  // row 3 "XXXXXXXttt"
    EXPECT_EQ(glyph::canvas(Glyph::treat).at(1, 3), hex("#7A4520"));  // row 2 "oXXX.X"
    EXPECT_EQ(glyph::canvas(Glyph::fish).at(2, 3), hex("#28303C"));   // row 2 "XoXXXXXXX"
}

TEST(Glyph, BangIsABarAndADotJoinedByOneOutlinePixel) {
    auto c = glyph::canvas(Glyph::bang);
    const RGBA yellow = hex("#FFD84A");
    for (int y = 1; y <= 4; ++y)
        EXPECT_EQ(c.at(1, y), yellow);
    // This empty art pixel has the bar above it and the dot below, so the outlines of both meet
    // here.
    EXPECT_EQ(c.at(1, 5), ink); // the gap between bar and dot
    EXPECT_EQ(c.at(1, 6), yellow);
    // One pixel of outline all round, no diagonals at the corners.
    for (int y = 1; y <= 6; ++y) {
        // Beside the gap, at y = 5, the pixel touches art only diagonally. The outline follows the
        // four direct neighbours, so it stays clear.
        EXPECT_EQ(c.at(0, y), y == 5 ? RGBA::clear : ink) << y;
        EXPECT_EQ(c.at(2, y), y == 5 ? RGBA::clear : ink) << y;
    }
    EXPECT_EQ(c.at(1, 0), ink);
    EXPECT_EQ(c.at(1, 7), ink);
    EXPECT_EQ(c.at(0, 0), RGBA::clear);
    EXPECT_EQ(c.at(2, 7), RGBA::clear);
}

TEST(GlyphCache, ReturnsTheSameImageAndTheCravings) {
    auto a = GlyphCache::image(Glyph::heart);
    auto b = GlyphCache::image(Glyph::heart);
    ASSERT_TRUE(a);
    // Compares addresses: the second call must return the stored image, not redraw an equal one.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(GlyphCache::image(Glyph::z).get(), a.get());
    // The cached image is the outlined canvas, premultiplied.
    EXPECT_EQ(*PixelCanvas::fromImage(*a), glyph::canvas(Glyph::heart));
    // The order is checked along with the members, so reordering the cravings fails too.
    EXPECT_EQ(glyph::cravings, (std::array{Glyph::fish, Glyph::chicken, Glyph::steak, Glyph::tunaCan,
                                           Glyph::sausage, Glyph::mouse, Glyph::shrimp}));
}

TEST(Particle, StartsAtAgeZeroWithAFreshPhase) {
    // A fixed seed makes the phases repeatable, so the inequality below cannot fail by chance from
    // run to run.
    Random random(42);
    Particle p(Glyph::heart, 3, 4, 0.5, -8, 1.2, random);
    EXPECT_EQ(p.glyph, Glyph::heart);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    EXPECT_EQ(p.vx, 0.5);
    EXPECT_EQ(p.vy, -8);
    EXPECT_EQ(p.life, 1.2);
    EXPECT_EQ(p.age, 0);
    // Takes the same arguments as p, so only the next draw from the shared generator can set their
    // phases apart.
    Particle q(Glyph::heart, 3, 4, 0.5, -8, 1.2, random);
    EXPECT_NE(p.phase, q.phase);
    for (int i = 0; i < 200; ++i) {
        Particle r(Glyph::z, 0, 0, 0, 0, 1, random);
        // Both ends of the range are allowed, as the generator draws from a closed interval.
        EXPECT_GE(r.phase, 0);
        EXPECT_LE(r.phase, 6);
    }
}
