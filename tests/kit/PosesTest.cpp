/*
 * Checks the geometry and timing of the cat's animations without drawing anything. The first tests
 * cover the standing pose and how heads and stands are blended; the others cover the lists of
 * timed poses and how animation kinds map to them. Some kinds share the poses of another list and
 * differ only in duration, so poses and durations are compared separately.
 */
#include "kit/sprites/Poses.h"
#include "kit/sprites/Stand.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace px;

namespace {

// The start value has to be 0.0: with an int 0 the running sum would be an int and lose the
// fraction after each frame.
double total(const std::vector<TimedPose>& list) {
    return std::accumulate(list.begin(), list.end(), 0.0,
                           [](double s, const TimedPose& f) { return s + f.duration; });
}

// Drops the durations, so two lists with different timing can still be compared pose by pose.
std::vector<Pose> poses(const std::vector<TimedPose>& list) {
    std::vector<Pose> out;
    for (const auto& f : list)
        out.push_back(f.pose);
    return out;
}

} // namespace

TEST(Stand, DefaultPoseHasItsLegsWhereTheCatStands) {
    const Pose p = Stand().pose();
    ASSERT_EQ(p.farLimbs.size(), 2u);
    ASSERT_EQ(p.nearLimbs.size(), 2u);
    // Index 0 is the front leg and 1 the hind leg. Far legs start 1.4 to the right of and 0.6
    // above the near ones, here 20.5 + 1.4 and 22.5 - 0.6, hence the tolerance for rounding.
    EXPECT_NEAR(p.farLimbs[0].from.x, 21.9, 1e-12);
    EXPECT_NEAR(p.farLimbs[0].from.y, 21.9, 1e-12);
    EXPECT_EQ(p.farLimbs[0].to, (P{22, 30}));
    EXPECT_NEAR(p.farLimbs[1].from.x, 10.9, 1e-12);
    EXPECT_NEAR(p.farLimbs[1].from.y, 21.9, 1e-12);
    EXPECT_EQ(p.farLimbs[1].to, (P{11, 30}));
    EXPECT_TRUE(p.farLimbs[0].far && p.farLimbs[1].far);
    EXPECT_EQ(p.nearLimbs[0], (Limb{{20.5, 22.5}, {20.5, 30}, 1.15, false}));
    EXPECT_EQ(p.nearLimbs[1], (Limb{{9.5, 22.5}, {9.5, 30}, 1.15, false}));
    for (const auto& l : p.farLimbs)
        EXPECT_EQ(l.r, 1.15);
    EXPECT_FALSE(p.haunch);
    EXPECT_TRUE(p.paws.empty());
    EXPECT_TRUE(p.frontLimbs.empty());
    EXPECT_FALSE(p.tailFront);
}

TEST(Stand, LerpTakesWholeValuesFromTheNearerSide) {
    Head a{{0, 0}}, b{{10, 20}, 7, 0, Eyes::closed, Mouth::wide, true, 1};
    EXPECT_EQ(Head::lerp(a, b, 0.49).eyes, Eyes::open);
    // The switch happens at exactly 0.5, which already takes the second side, while numbers are
    // blended: the default radius 5 and 7 give 6.
    const Head mid = Head::lerp(a, b, 0.5);
    EXPECT_EQ(mid.eyes, Eyes::closed);
    EXPECT_EQ(mid.mouth, Mouth::wide);
    EXPECT_TRUE(mid.earsBack);
    EXPECT_EQ(mid.c, (P{5, 10}));
    EXPECT_EQ(mid.r, 6);

    Stand four, five;
    // The two tails now differ in length and cannot be blended point by point, so the whole list
    // changes sides at 0.5.
    five.tail.push_back({1, 1});
    five.tailR = 3;
    EXPECT_EQ(Stand::lerp(four, five, 0.49).tail, four.tail);
    EXPECT_EQ(Stand::lerp(four, five, 0.5).tail, five.tail);
    // The tail radius does not follow that rule: even at 0.9 it is still the first stand's.
    EXPECT_EQ(Stand::lerp(four, five, 0.9).tailR, four.tailR);
}

TEST(Poses, ListDurations) {
    EXPECT_NEAR(total(Poses::idle()), 5.52, 1e-9);
    EXPECT_NEAR(total(Poses::loaf()), 9.02, 1e-9);
    EXPECT_NEAR(total(Poses::stretch()), 3.18, 1e-9);

    // Idle blinks twice.
    int blinks = 0;
    // Counts frames with closed eyes, so a blink must stay a single frame for the total to be 2.
    for (const auto& f : Poses::idle())
        blinks += f.pose.head.eyes == Eyes::closed;
    EXPECT_EQ(blinks, 2);
}

TEST(Poses, KindsReuseTheHandMadeLists) {
    const auto walk = Poses::walk();
    const auto climb = Poses::frames(AnimKind::climb);
    ASSERT_EQ(climb.size(), 8u);
    EXPECT_EQ(poses(climb), poses(walk));
    for (const auto& f : climb)
        EXPECT_EQ(f.duration, 0.12);

    const auto swat = Poses::frames(AnimKind::swat);
    const auto groom = Poses::groom();
    ASSERT_EQ(swat.size(), 3u);
    // Swat is the start of grooming: its first three poses, at a duration of its own.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(swat[i].pose, groom[i].pose);
        EXPECT_EQ(swat[i].duration, 0.2);
    }
    EXPECT_EQ(poses(Poses::frames(AnimKind::roll)), poses(Poses::sleep()));
    EXPECT_EQ(poses(Poses::frames(AnimKind::catchBall)), poses(Poses::jump()));

    // Drawn frames of a generated cat: kinds 0 to 27 (the hang comes from the climb).
    std::size_t drawn = 0;
    // Relies on the order of allCases: moving a kind across index 27 or changing the length of a
    // list alters the sum below.
    for (std::size_t k = 0; k <= 27; ++k)
        drawn += Poses::frames(anim::allCases[k]).size();
    EXPECT_EQ(drawn, 147u);
    for (AnimKind k : anim::allCases)
        EXPECT_FALSE(Poses::frames(k).empty()) << anim::toString(k);
}

TEST(Poses, WalkBobsInTheMiddleFrames) {
    const auto walk = Poses::walk();
    for (int i = 0; i < 8; ++i) {
        // Middle frames sink by 0.6: the body goes to 21.6 and the leg tops to 23.1, while the
        // head follows by only 0.8 of that, to 15.98.
        const double k = (i == 1 || i == 2 || i == 5 || i == 6) ? 0.6 : 0;
        const Pose& p = walk[std::size_t(i)].pose;
        EXPECT_DOUBLE_EQ(p.body.c.y, 21 + k) << i;
        EXPECT_DOUBLE_EQ(p.head.c.y, 15.5 + 0.8 * k) << i;
        EXPECT_DOUBLE_EQ(p.nearLimbs[0].from.y, 22.5 + k) << i;
        EXPECT_DOUBLE_EQ(p.nearLimbs[1].from.y, 22.5 + k) << i;
    }
    // Frame 0: the near front paw swings back on the ground, the far one forward in the air.
    EXPECT_NEAR(walk[0].pose.nearLimbs[0].to.y, 30, 1e-12);
    // 30 is the ground, so this paw is lifted by 1.4.
    EXPECT_NEAR(walk[0].pose.farLimbs[0].to.y, 28.6, 1e-12);
}

TEST(Poses, DraggedHindLegsHangBehindInFullColour) {
    for (const auto& f : Poses::dragged()) {
        ASSERT_EQ(f.pose.farLimbs.size(), 2u);
        // The hind legs use the far list but are not marked far, which keeps the renderer from
        // darkening them.
        for (const auto& l : f.pose.farLimbs)
            EXPECT_FALSE(l.far);
        EXPECT_TRUE(f.pose.nearLimbs.empty());
        EXPECT_EQ(f.pose.frontLimbs.size(), 2u);
        EXPECT_TRUE(f.pose.head.earsBack);
    }
    EXPECT_EQ(Poses::dragged().back().pose.head.eyes, Eyes::half);
}

TEST(Poses, SittingPoseRaisesThePawInsteadOfStandingOnIt) {
    const Pose down = Poses::sitPose(Poses::sitHead, 0, false);
    const Pose up = Poses::sitPose(Poses::sitHead, 2.4, true);
    // The front leg moves from one list to the other, so it is present exactly once in either
    // pose.
    EXPECT_EQ(down.nearLimbs.size(), 1u);
    EXPECT_TRUE(down.frontLimbs.empty());
    EXPECT_TRUE(up.nearLimbs.empty());
    EXPECT_EQ(up.frontLimbs.size(), 1u);
    EXPECT_TRUE(down.tailFront);
    // The second argument lifts the tail's last point: 28.4 - 2.4 = 26.
    EXPECT_DOUBLE_EQ(up.tail.back().y, 28.4 - 2.4);
    ASSERT_TRUE(down.haunch);
}
