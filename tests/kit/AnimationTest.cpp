/*
 * Checks the path from an animation kind to the frame on screen: the table of kinds, the frames
 * with their hit mask, the choice of a frame by time, and the set that finds an animation for a
 * kind. Two helpers build tiny frames and animations, so the time and lookup tests need no real
 * artwork. The kinds' order matters throughout the table test, because those shared with cats must
 * come before those only dogs have. The set tests also cover what is returned when a kind is
 * absent and whether copies stand on their own.
 */
#include "kit/sprites/AnimKind.h"
#include "kit/sprites/SpriteAnimation.h"
#include "kit/sprites/SpriteFrame.h"
#include "kit/sprites/SpriteSet.h"

#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <limits>

using namespace px;

namespace {

// One solid pixel in the bottom left corner keeps the frame from being entirely clear; the rest of
// the canvas stays transparent.
SpriteFramePtr frame(double duration, int w = 2, int h = 2) {
    PixelCanvas c(w, h);
    c.set(0, h - 1, RGBA(1, 2, 3, 255));
    return SpriteFrame::make(c, duration);
}

// The frames keep the order of the durations, so the running sums of the list are the times at
// which the index changes.
SpriteAnimation animationOf(std::initializer_list<double> durations, bool loops) {
    SpriteAnimation a;
    a.loops = loops;
    for (double d : durations)
        a.frames.push_back(frame(d));
    return a;
}

} // namespace

TEST(AnimKind, TableProperties) {
    ASSERT_EQ(anim::allCases.size(), 37u);
    for (std::size_t i = 0; i < anim::allCases.size(); ++i) {
        const AnimKind k = anim::allCases[i];
        // The enum's value is also its position in the list. Inserting a kind in the middle shifts
        // the later ones and breaks the split at 29 tested below.
        EXPECT_EQ(static_cast<std::size_t>(k), i);
        EXPECT_EQ(anim::fromString(anim::toString(k)), k);
        EXPECT_EQ(anim::isDogOnly(k), i >= 29) << anim::toString(k);
        EXPECT_EQ(anim::dogFallback(k).has_value(), i >= 29) << anim::toString(k);
        // A fallback must be a kind cats have too, so one step is enough and no chain or cycle can
        // arise.
        if (auto f = anim::dogFallback(k)) {
            EXPECT_FALSE(anim::isDogOnly(*f));
        }
        EXPECT_FALSE(anim::displayName(k).empty());
        EXPECT_GT(anim::defaultFPS(k), 0);
    }
    // Each kind that does not loop adds one. The total of 7 together with the seven names below
    // proves that no other kind is a one-shot.
    int oneShots = 0;
    for (AnimKind k : anim::allCases)
        oneShots += !anim::loops(k);
    EXPECT_EQ(oneShots, 7);
    for (AnimKind k : {AnimKind::stretch, AnimKind::yawn, AnimKind::meow, AnimKind::arch, AnimKind::swat,
                       AnimKind::shake, AnimKind::catchBall})
        EXPECT_FALSE(anim::loops(k)) << anim::toString(k);

    // The size is asserted first because the loop uses the same index in both lists.
    ASSERT_EQ(anim::catCases.size(), 29u);
    for (std::size_t i = 0; i < anim::catCases.size(); ++i)
        EXPECT_EQ(anim::catCases[i], anim::allCases[i]);

    struct Row {
        AnimKind k;
        const char* raw;
        const char* label;
        double fps;
        std::optional<AnimKind> fallback;
    } rows[] = {
        {AnimKind::idle, "idle", "Sitzen", 4, std::nullopt},
        {AnimKind::loaf, "loaf", "Liegen (Brotlaib)", 1.5, std::nullopt},
        {AnimKind::sleep, "sleep", "Schlafen", 1.2, std::nullopt},
        {AnimKind::yawn, "yawn", "Gähnen", 5, std::nullopt},
        {AnimKind::crouch, "crouch", "Lauern / Landen", 8, std::nullopt},
        {AnimKind::knead, "knead", "Treteln", 3.5, std::nullopt},
        {AnimKind::groomLeg, "groomLeg", "Hinten putzen", 2.5, std::nullopt},
        {AnimKind::roll, "roll", "Auf dem Rücken", 1.5, std::nullopt},
        {AnimKind::hang, "hang", "Unter dem Fenster hangeln", 7, std::nullopt},
        {AnimKind::wag, "wag", "Wedeln", 9, AnimKind::happy},
        {AnimKind::pant, "pant", "Hecheln", 4.5, AnimKind::idle},
        {AnimKind::sniff, "sniff", "Schnüffeln", 6, AnimKind::walk},
        {AnimKind::carry, "carry", "Ball tragen", 10, AnimKind::walk},
        {AnimKind::beg, "beg", "Männchen machen", 1.5, AnimKind::meow},
        {AnimKind::shake, "shake", "Schütteln", 12, AnimKind::stretch},
        {AnimKind::waitDoor, "waitDoor", "An der Klappe warten", 3, AnimKind::idle},
        {AnimKind::catchBall, "catchBall", "Ball fangen", 5, AnimKind::jump},
    };
    // Spot checks of single rows, with labels compared to the letter. The last columns also pin
    // which shared kind stands in for each of the eight dog kinds.
    for (const auto& r : rows) {
        EXPECT_EQ(anim::toString(r.k), r.raw);
        EXPECT_EQ(anim::displayName(r.k), r.label);
        EXPECT_DOUBLE_EQ(anim::defaultFPS(r.k), r.fps) << r.raw;
        EXPECT_EQ(anim::dogFallback(r.k), r.fallback) << r.raw;
    }
}

// Names are neither trimmed nor matched without regard to case, and an unknown one gives no value
// instead of a default kind.
TEST(AnimKind, RawValuesMatchExactly) {
    for (const char* s : {"Idle", "IDLE", " idle", "idle ", "", "lookaround", "catch_ball"})
        EXPECT_FALSE(anim::fromString(s)) << s;
    EXPECT_EQ(anim::fromString("lookAround"), AnimKind::lookAround);
}

TEST(SpriteFrame, DurationFloorMaskAndTopRow) {
    // Not a number is the awkward input: comparisons with it are false, so a floor made with
    // std::max can let it through, depending on the order of the arguments.
    for (double d : {0.0, -1.0, 0.019, std::numeric_limits<double>::quiet_NaN(),
                     -std::numeric_limits<double>::infinity()})
        EXPECT_DOUBLE_EQ(frame(d)->duration(), 0.02) << d;
    EXPECT_DOUBLE_EQ(frame(0.25)->duration(), 0.25);

    auto clearFrame = SpriteFrame::make(PixelCanvas(3, 4), 0.1);
    ASSERT_TRUE(clearFrame);
    // With no pixel that counts, the top row is the height, one past the last row.
    EXPECT_EQ(clearFrame->topRow(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_FALSE(clearFrame->opaque(x, y, true));
            EXPECT_FALSE(clearFrame->opaque(x, y, false));
        }

    // A faint pixel (alpha 24) in row 1 does not count; the solid one in row 2 does.
    PixelCanvas c(3, 4);
    c.set(1, 1, RGBA(5, 5, 5, 24));
    c.set(0, 2, RGBA(5, 5, 5, 25));
    auto f = SpriteFrame::make(c, 0.1);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->width(), 3);
    EXPECT_EQ(f->height(), 4);
    EXPECT_EQ(f->topRow(), 2);
    EXPECT_TRUE(f->opaque(0, 2, true));
    EXPECT_FALSE(f->opaque(2, 2, true));
    EXPECT_TRUE(f->opaque(2, 2, false)); // facing left, x = 2 tests column 0
    EXPECT_FALSE(f->opaque(0, 2, false));
    EXPECT_FALSE(f->opaque(1, 1, true));
    // One step beyond each edge of the 3 × 4 frame. The test has to hold for both facings, since
    // mirroring turns x = -1 into 3, which is outside as well.
    for (auto [x, y] : {std::pair{-1, 2}, {3, 2}, {0, -1}, {0, 4}}) {
        EXPECT_FALSE(f->opaque(x, y, true)) << x << "," << y;
        EXPECT_FALSE(f->opaque(x, y, false)) << x << "," << y;
    }
    // Both facings are made once, the left one mirrored.
    auto right = f->image(true), left = f->image(false);
    ASSERT_TRUE(right && left);
    // The pixel in column 0 lands in column 3 - 1 - 0 = 2 of the mirrored image and keeps its
    // alpha.
    EXPECT_EQ(right->alphaAt(0, 2), 25);
    EXPECT_EQ(left->alphaAt(2, 2), 25);
    EXPECT_EQ(left->alphaAt(0, 2), 0);

    EXPECT_FALSE(SpriteFrame::make(PixelCanvas(0, 0), 0.1)); // nothing to show
}

TEST(SpriteAnimation, FrameIndexAtTimes) {
    // The frames end at 0.1, 0.3 and 0.6 seconds. In a loop 0.65 wraps to 0.05 and gives frame 0,
    // while a negative time gives frame 0 and is not wrapped to 0.4, which would be frame 2. A
    // one-shot still shows its last frame at 1.3 and is back at the first by 1.45. Times that are
    // not finite also give 0.
    struct Case {
        bool loops;
        double t;
        int index;
    } cases[] = {
        {true, 0.0, 0},
        {true, 0.05, 0},
        {true, 0.15, 1},
        {true, 0.35, 2},
        {true, 0.65, 0},
        {true, -0.2, 0},
        {false, 0.5, 2},
        {false, 1.3, 2},
        {false, 1.45, 0},
        {false, -3, 0},
        {true, std::numeric_limits<double>::infinity(), 0},
        {true, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        auto a = animationOf({0.1, 0.2, 0.3}, c.loops);
        EXPECT_EQ(a.frameIndex(c.t), c.index) << "loops " << c.loops << " t " << c.t;
    }
    auto a = animationOf({0.1, 0.2, 0.3}, true);
    // Compared with a tolerance because the three durations have no exact binary form.
    EXPECT_NEAR(a.totalDuration(), 0.6, 1e-12);
    EXPECT_EQ(animationOf({0.5}, true).frameIndex(0.7), 0);
    // Index 0 is returned even without frames, so a caller must check that there are some before
    // using it.
    EXPECT_EQ(SpriteAnimation{}.frameIndex(1.0), 0);
    EXPECT_EQ(SpriteAnimation{}.totalDuration(), 0);
}

TEST(SpriteSet, FallsBackToIdleThenToAnEmptyLoop) {
    auto idle = animationOf({0.1, 0.1}, true);
    auto walk = animationOf({0.1}, true);
    SpriteSet set({{AnimKind::idle, idle}, {AnimKind::walk, walk}}, {AnimKind::walk});
    EXPECT_EQ(set[AnimKind::walk].frames, walk.frames);
    EXPECT_EQ(set[AnimKind::roll].frames, idle.frames);
    EXPECT_EQ(set[AnimKind::catchBall].frames, idle.frames);
    EXPECT_EQ(set.customKinds(), (std::set<AnimKind>{AnimKind::walk}));

    SpriteSet empty;
    EXPECT_TRUE(empty[AnimKind::roll].frames.empty());
    EXPECT_TRUE(empty[AnimKind::roll].loops);
    // Without idle nothing else is borrowed: the walk present in the set does not stand in for
    // other kinds.
    SpriteSet noIdle({{AnimKind::walk, walk}}, {});
    EXPECT_TRUE(noIdle[AnimKind::idle].frames.empty());
    EXPECT_TRUE(noIdle[AnimKind::stretch].loops);
}

TEST(SpriteSet, ACopyOrAMoveFindsItsOwnAnimations) {
    auto walk = animationOf({0.1}, true);
    // Kept on the heap so that the original can be destroyed while its copies live on.
    auto set = std::make_unique<SpriteSet>(std::map<AnimKind, SpriteAnimation>{{AnimKind::walk, walk}},
                                           std::set<AnimKind>{});
    SpriteSet copy = *set;
    // Assignment to an existing set is tried separately from copy construction, as each is a
    // different operation and could leave stale pointers by itself.
    SpriteSet assigned;
    assigned = *set;
    set.reset(); // whatever still pointed into the original now points at freed memory
    for (const SpriteSet* s : {&copy, &assigned}) {
        ASSERT_NE(s->find(AnimKind::walk), nullptr);
        EXPECT_EQ(s->find(AnimKind::walk)->frames, walk.frames);
        // Unlike the index operator, find does not fall back; it returns null for an absent kind.
        EXPECT_EQ(s->find(AnimKind::idle), nullptr);
    }
    // Comes after the loop because that loop still reads the copy, which is not used again once
    // moved from.
    SpriteSet moved = std::move(copy);
    ASSERT_NE(moved.find(AnimKind::walk), nullptr);
    EXPECT_EQ(moved.find(AnimKind::walk)->frames, walk.frames);
}
