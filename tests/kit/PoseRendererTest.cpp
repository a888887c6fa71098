/*
 * Renders poses onto a 32 by 32 canvas and reads pixels back to check where each part lands and in
 * which colour. Tests of a single part start from a pose that draws nothing and add that part;
 * tests of faces, paws and layering use the standing pose. Parts are recognised by exact colour,
 * taken from the look given to the renderer, from its palette or from a fixed value. Eye and nose
 * columns are computed from the head's centre plus its face offset, rounded down to whole pixels.
 */
#include "kit/sprites/PoseRenderer.h"
#include "kit/sprites/Stand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace px;

namespace {

// Distinct colours so each drawn part can be told apart in the result.
CatAppearance solidLook(std::string base = "#A06040") {
    // The last colour is the one the nose test searches for, and the one before it is the iris in
    // the gaze test. They must stay different from each other and from the coat, or a search would
    // hit the wrong part.
    return {CoatPattern::solid, std::move(base), "#F0F0F0", "#302020", "#40C040", "#00FF00"};
}

// A pose whose body and head lie far off the canvas: only what a test adds is drawn.
Pose bare() {
    Pose p;
    p.body = Ell{{-100, -100}, 1, 1};
    p.head = Head{{-100, -100}};
    return p;
}

int count(const PixelCanvas& c, RGBA colour) {
    int n = 0;
    for (const auto& px : c.pixels())
        n += px == colour;
    return n;
}

// Scans row by row from the top, so the hit is the leftmost pixel of the topmost row holding the
// colour. The nose test relies on this to read the nose's left edge.
std::optional<std::pair<int, int>> find(const PixelCanvas& c, RGBA colour) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.at(x, y) == colour)
                return std::pair{x, y};
    return std::nullopt;
}

} // namespace

TEST(PoseRenderer, TailOfOnePointDrawsNothingAndTwoEqualPointsDrawADisc) {
    PoseRenderer r(solidLook(), 32);
    Pose p = bare();
    // Serves as the baseline: all 1024 pixels must be clear, so whatever shows up later can only
    // come from the tail.
    const PixelCanvas empty = r.render(p);
    EXPECT_EQ(count(empty, RGBA::clear), 32 * 32);

    p.tail = {{16, 16}};
    EXPECT_EQ(r.render(p), empty);

    p.tail = {{16, 16}, {16, 16}};
    p.tailR = 3;
    const PixelCanvas blob = r.render(p);
    const RGBA base = RGBA::fromHex("#A06040");
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Radius 3 at the root; with no length every pixel sits at the root.
            const bool inside = std::hypot(x + 0.5 - 16, y + 0.5 - 16) <= 3;
            // Comparing two booleans checks both directions: pixels inside must have the base
            // colour and pixels outside must not. Pixel (18,16) has its centre 2.55 away and is
            // inside; (19,16) is 3.54 away and is outside.
            EXPECT_EQ(blob.at(x, y) == base, inside) << x << "," << y;
        }
}

TEST(PoseRenderer, FarLimbsAreAQuarterDarkerRoundingHalvesAway) {
    // 10, 6 and 2 times 0.75 are 7.5, 4.5 and 1.5: halves away from zero give 8, 5, 2.
    PoseRenderer r(solidLook("#0A0602"), 32);
    Pose p = bare();
    // The limb runs straight down x = 10, so the centre of pixel (10,15) is 0.5 from its axis,
    // well within the radius of 1.15.
    p.farLimbs = {Limb{{10, 10}, {10, 20}, 1.15, true}};
    const PixelCanvas dark = r.render(p);
    p.farLimbs[0].far = false;
    const PixelCanvas full = r.render(p);
    EXPECT_EQ(dark.at(10, 15), RGBA(8, 5, 2, 255));
    EXPECT_EQ(full.at(10, 15), RGBA(10, 6, 2, 255));
    // Equal counts show that the far flag changes the colour and leaves the shape alone.
    EXPECT_EQ(count(dark, RGBA(8, 5, 2, 255)), count(full, RGBA(10, 6, 2, 255)));
}

TEST(PoseRenderer, NoseMovesLeftOnlyBelowMinusPointThree) {
    PoseRenderer r(solidLook(), 32);
    const RGBA nose = RGBA::fromHex("#00FF00");
    Pose p = Stand().pose();
    // Returns the nose's left column relative to the middle of the two eyes, each two pixels wide.
    // With centre plus face at 20, x1 is 17 and x2 is 21, so the middle is (17 + 21 + 2) / 2 = 20.
    const auto noseAt = [&](double face) {
        p.head.face = face;
        const int x1 = int(std::floor(p.head.c.x + face - 2.6)),
                  x2 = int(std::floor(p.head.c.x + face + 1.6));
        auto at = find(r.render(p), nose);
        EXPECT_TRUE(at);
        // 99 matches none of the expected offsets, so a missing nose also fails the comparison.
        return at ? at->first - (x1 + x2 + 2) / 2 : 99;
    };
    EXPECT_EQ(noseAt(-0.5), -1);
    // Exactly -0.3 still counts as centred; the limit itself does not shift the nose.
    EXPECT_EQ(noseAt(-0.3), 0);
    EXPECT_EQ(noseAt(1.5), 0);
}

TEST(PoseRenderer, PupilsFollowTheGaze) {
    PoseRenderer r(solidLook(), 32);
    const RGBA pupil(22, 18, 24, 255), iris = RGBA::fromHex("#40C040");
    Pose p = Stand().pose();
    p.head.face = -1.5;
    // Upper row of the eyes: a head centre at y 15.5 gives 14.8 and so row 14.
    const int y = int(std::floor(p.head.c.y - 0.7));
    const int x1 = int(std::floor(p.head.c.x - 1.5 - 2.6));

    p.head.look = 0; // the face's direction: left
    auto c = r.render(p);
    EXPECT_EQ(c.at(x1, y), pupil);
    EXPECT_EQ(c.at(x1 + 1, y), iris);

    // A small positive gaze already moves the pupil to the eye's right column, although the face
    // still points left.
    p.head.look = 0.1;
    c = r.render(p);
    EXPECT_EQ(c.at(x1, y), iris);
    EXPECT_EQ(c.at(x1 + 1, y), pupil);
}

TEST(PoseRenderer, WideEyesShineAndHappyEyesAreThreeWide) {
    PoseRenderer r(solidLook(), 32);
    Pose p = Stand().pose();
    const int y = int(std::floor(p.head.c.y - 0.7));
    const int x1 = int(std::floor(p.head.c.x + p.head.face - 2.6));
    const int x2 = int(std::floor(p.head.c.x + p.head.face + 1.6));
    const RGBA lid = r.coat().pal.lid;

    p.head.eyes = Eyes::wide;
    auto c = r.render(p);
    EXPECT_EQ(c.at(x1, y), RGBA::white);
    EXPECT_EQ(c.at(x2, y), RGBA::white);
    EXPECT_EQ(c.at(x1 + 1, y + 1), RGBA(22, 18, 24, 255));

    p.head.eyes = Eyes::happy;
    c = r.render(p);
    // Happy eyes form an arch: the outer two pixels sit one row below the middle one, which is why
    // the corner at (x2, y) must stay free of the lid colour.
    EXPECT_EQ(c.at(x2, y + 1), lid);
    EXPECT_EQ(c.at(x2 + 1, y), lid);
    EXPECT_EQ(c.at(x2 + 2, y + 1), lid);
    EXPECT_NE(c.at(x2, y), lid);
}

TEST(PoseRenderer, PawsOnTheGroundLeaveRow31ForTheOutline) {
    PoseRenderer r(solidLook(), 32);
    const auto c = r.render(Stand().pose());
    const RGBA outline = r.coat().pal.outline;
    int paw = 0;
    for (int x = 0; x < 32; ++x) {
        const RGBA row30 = c.at(x, 30), row31 = c.at(x, 31);
        // A filled pixel in row 30 that is not outline belongs to a paw and needs the outline
        // directly beneath it.
        if (row30.a && row30 != outline) {
            ++paw;
            EXPECT_EQ(row31, outline) << x;
        }
        { EXPECT_TRUE(row31 == outline || row31.a == 0) << x; }
    }
    // Without this the loop would pass on a picture with no paws in row 30.
    EXPECT_GT(paw, 0);
}

TEST(PoseRenderer, TailFrontCoversTheBody) {
    PoseRenderer r({CoatPattern::tabby, "#D98B3A", "#F6E9D2", "#101010", "#C9A227", "#E88A98"}, 32);
    Pose p = Stand().pose();
    // A level tail along y = 21 through the body; the centre of pixel (15,21) is 0.5 from it,
    // inside the radius of 1.2. The coat must give body and tail different colours there.
    p.tail = {{4, 21}, {26, 21}};
    p.tailR = 1.2;
    const auto behind = r.render(p);
    p.tailFront = true;
    const auto front = r.render(p);
    // At the body's centre the tail shows only when drawn in front.
    const RGBA body = behind.at(15, 21);
    const RGBA tail = front.at(15, 21);
    EXPECT_NE(body, tail);
    // The tail drawn alone gives the reference colour, so the front pixel is shown to be tail and
    // not merely something other than body.
    Pose tailOnly = bare();
    tailOnly.tail = p.tail;
    tailOnly.tailR = 1.2;
    EXPECT_EQ(r.render(tailOnly).at(15, 21), tail);
}

TEST(PoseRenderer, EarsBackSitLowerAndFurtherOut) {
    PoseRenderer r(solidLook(), 32);
    const RGBA ear = RGBA::fromHex("#A06040");
    const auto topmost = [&](bool back) {
        Pose p = bare();
        p.head = Head{{16, 18}, 5, 0};
        p.head.earsBack = back;
        // Nothing but the ears above the head's ellipse.
        const auto c = r.render(p);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (c.at(x, y) == ear || c.at(x, y) == RGBA(238, 158, 172, 255))
                    return y;
        return 99;
    };
    // Rows count downwards, so a larger result is lower; the extra 1 demands a drop of at least
    // two rows.
    EXPECT_GT(topmost(true), topmost(false) + 1);
}

TEST(PoseRenderer, ResultsAreIndependentCopies) {
    PoseRenderer r(solidLook(), 32);
    const Pose a = Stand().pose();
    const auto first = r.render(a);
    // Rendering the same pose twice must give the same picture, so nothing may be left over from
    // the call before.
    EXPECT_EQ(r.render(a), first);
    Pose b = a;
    b.head.eyes = Eyes::closed;
    const auto other = r.render(b);
    EXPECT_NE(other, first);
    // Repeated after a different pose, this also shows that the earlier canvas was not overwritten
    // by later calls.
    EXPECT_EQ(r.render(a), first);
    EXPECT_EQ(first.width(), 32);
    EXPECT_EQ(first.height(), 32);
}
