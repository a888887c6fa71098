/*
 * Checks the plans a pet makes for wandering, walking away, zoomies and window tours, without
 * carrying them out. Each test places windows and a pet, scripts the random draws and compares the
 * plan's printed form. The draws are consumed in order, so adding, dropping or reordering one in
 * the planning code shifts the results here. Distances scale with a body length of 78, and a pet's
 * x stays 25.5 inside a window's edges.
 */
#include "PlanFixture.h"

namespace px::test {
namespace {

struct WalkPlans : PlanFixture {};

TEST_F(WalkPlans, AWanderGoesTheOtherWayWhenItMustAndNotAtAllWhenTooShort) {
    struct Case {
        const char* what;
        std::vector<WindowInfo> windows;
        Support support;
        Point at;
        std::optional<Cat::AvoidSpot> avoid;
        std::initializer_list<double> draws; // distance, direction coin, rest coin, rest
        std::string expected;
    };
    // A distance draw of 0.5 means 320 points: 400 + 320 = 720 to the right, 1300 - 320 = 980 when
    // the right side runs out, 400 - 320 = 80 when 720 lies too close to the avoided 700. In the
    // clamped row x can reach 730 - 25.5 = 704.5, only 39.5 from 665 and short of 0.6 × 78 = 46.8.
    // The last row gives up before drawing anything.
    const Case cases[] = {
        {"to the right", {}, Support::floor(), {400, 0}, {}, {0.5, 0.9, 0.9}, "[walk(720, run: false)]"},
        {"to the right, then a rest",
         {},
         Support::floor(),
         {400, 0},
         {},
         {0.5, 0.9, 0.2, 0},
         "[walk(720, run: false), pose(idle, 1)]"},
        {"the target off the ground: the other way",
         {},
         Support::floor(),
         {1300, 0},
         {},
         {0.5, 0.9, 0.9},
         "[walk(980, run: false)]"},
        {"the target near an avoided spot: the other way",
         {},
         Support::floor(),
         {400, 0},
         {{700, 10}},
         {0.5, 0.9, 0.9},
         "[walk(80, run: false)]"},
        {"clamped to within 0.6 body lengths",
         {win(1, {600, 0, 130, 300})},
         Support::platform(1),
         {665, 300},
         {},
         {0, 0.9},
         "none"},
        {"no room", {win(1, {600, 0, 120, 300})}, Support::platform(1), {660, 300}, {}, {}, "none"},
    };
    for (const Case& c : cases) {
        show(c.windows);
        Cat& p = pet(c.support, c.at);
        p.avoid = c.avoid;
        random.script(c.draws);
        EXPECT_EQ(shown(p.walkSomewhere()), c.expected) << c.what;
        // Leftover draws mean the plan took fewer than expected. Clearing them keeps one failed
        // case from spoiling the next.
        EXPECT_TRUE(random.values.empty()) << c.what;
        random.values.clear();
    }
}

TEST_F(WalkPlans, AWalkAwayLeavesTheThingBehindAndSettles) {
    struct Case {
        const char* what;
        double petX, from;
        std::initializer_list<double> draws;
        std::string expected;
    };
    // A first draw of 0 walks 1.6 body lengths, 124.8 points, which gives 524.8 and 275.2 from
    // 400. In the last row 100 - 124.8 falls off the ground, so the distance is drawn again: 1
    // gives 3 body lengths, 100 + 234 = 334. The next draw picks grooming (0.2) or looking around
    // (0.9), the last its length.
    const Case cases[] = {
        {"a thing at the pet's own x: to the right",
         400,
         400,
         {0, 0.2, 0},
         "[walk(524.8, run: false), pose(groom, 2)]"},
        {"a thing to the right: to the left",
         400,
         500,
         {0, 0.9, 0},
         "[walk(275.2, run: false), pose(lookAround, 1.5)]"},
        {"no room that way: past the thing with a fresh draw",
         100,
         200,
         {0, 1, 0.2, 0},
         "[walk(334, run: false), pose(groom, 2)]"},
    };
    for (const Case& c : cases) {
        Cat& p = pet(Support::floor(), {c.petX, 0});
        random.script(c.draws);
        EXPECT_EQ(shown(p.walkAwayPlan(c.from)), c.expected) << c.what;
        EXPECT_TRUE(random.values.empty()) << c.what;
        random.values.clear();
    }
}

TEST_F(WalkPlans, ZoomiesNeedMoreThanFourBodyLengths) {
    Cat& p = pet(Support::floor(), {400, 0});
    // The middle draw picks the side run to first: 0.2 left, 0.9 right.
    random.script({0, 0.2, 0});
    EXPECT_EQ(shown(p.zoomies()), "[walk(250, run: true), walk(650, run: true), pose(idle, 1.5)]");
    random.script({0, 0.9, 0});
    EXPECT_EQ(shown(p.zoomies()), "[walk(650, run: true), walk(250, run: true), pose(idle, 1.5)]");

    show({win(1, {600, 0, 363, 300})}); // a range of exactly 312
    EXPECT_EQ(shown(pet(Support::platform(1), {700, 300}).zoomies()), "none");
    // One point more gives a range of 313, just over 4 × 78 = 312, and the runs go to its ends:
    // 600 + 25.5 and 964 - 25.5.
    show({win(1, {600, 0, 364, 300})});
    Cat& wide = pet(Support::platform(1), {700, 300});
    random.script({0, 0.2, 0});
    EXPECT_EQ(shown(wide.zoomies()), "[walk(625.5, run: true), walk(938.5, run: true), pose(idle, 1.5)]");
}

TEST_F(WalkPlans, ATourPicksAnotherTopOnThisScreenHigherAndNearerFirst) {
    // weights: window 1 (top 300, middle 800) 2 / (1 + 400/1500) = 1.58; window 2 (top 100,
    // middle 200) 1.33 / 1.13 = 1.18; of their sum 2.76, a draw below 1.58 picks window 1
    show({win(1, {600, 0, 400, 300}), win(2, {100, 0, 200, 100})});
    Cat& p = pet(Support::floor(), {400, 0});
    // pick, segment, x; arrival: face, look around, idle?, idle; the route's climb roll
    random.script({0.5, 0, 0.5, 0.2, 0, 0.2, 0, 0.5});
    // The climb starts half a body length outside the window's left edge, 600 - 39 = 561. The
    // closing tour step holds the goal window, the x on it and the number of the next attempt.
    EXPECT_EQ(shown(p.tourPlan()),
              "[walk(561, run: true), face(right: true), pose(crouch, 0.3), climb(1, left), "
              "tour(1, 800, 1)]");
    ASSERT_FALSE(roster.notes.empty());
    EXPECT_EQ(roster.notes.back(), "Mia tours to 1");

    // 0.6 × 2.76 = 1.66 lies past window 1's share of 1.58, so window 2 is picked.
    random.script({0.6, 0, 0.5, 0.2, 0, 0.2, 0, 0, 0});
    EXPECT_EQ(shown(p.tourPlan()),
              "[walk(250, run: true), face(right: false), pose(crouch, 0.25), jump(200, 100), "
              "tour(2, 200, 1)]");
    EXPECT_TRUE(random.values.empty());
}

TEST_F(WalkPlans, ATourNeverPicksTheOwnTopAnotherScreenOrANarrowTop) {
    screens.list.push_back(screenAt({1440, 0, 1440, 900}));
    struct Case {
        const char* what;
        std::vector<WindowInfo> windows;
        Support support;
        Point at;
    };
    // In the hanging row window 1 is a top the pet could otherwise tour to, so it is the hanging
    // alone that rules the tour out.
    const Case cases[] = {
        {"only the own top", {win(1, {600, 0, 400, 300})}, Support::platform(1), {800, 300}},
        {"a top on the other screen", {win(3, {1600, 0, 400, 300})}, Support::floor(), {400, 0}},
        {"a top 1.5 body lengths wide", {win(4, {600, 0, 129, 300})}, Support::floor(), {400, 0}},
        {"hanging",
         {win(12, {300, 400, 500, 200}), win(1, {1000, 0, 400, 300})},
         Support::hang(12),
         {500, 313}},
    };
    for (const Case& c : cases) {
        show(c.windows);
        EXPECT_EQ(shown(pet(c.support, c.at).tourPlan()), "none") << c.what;
    }
}

TEST_F(WalkPlans, TourLegsCountTheirAttempts) {
    show({win(12, {300, 400, 500, 200}), win(1, {1000, 0, 400, 300})});
    EXPECT_EQ(shown(pet(Support::floor(), {400, 0}).tourLeg(1, 1100, 8)), "none") << "after the eighth leg";
    EXPECT_EQ(shown(pet(Support::floor(), {400, 0}).tourLeg(77, 1100, 0)), "none")
        << "a window without a top";
    EXPECT_EQ(shown(pet(Support::hang(12), {500, 313}).tourLeg(1, 1100, 6)), "[letGo]")
        << "hanging late: drop";

    // on the goal's own stretch: a walk and the arrival rest
    Cat& there = pet(Support::platform(1), {1100, 300});
    random.script({0.9, 1, 0.9, 0});
    EXPECT_EQ(shown(there.tourLeg(1, 1300, 3)),
              "[walk(1300, run: false), face(right: false), pose(lookAround, 2.5), pose(loaf, 4)]");

    // elsewhere: one leg of the route, ending with the next attempt
    random.script({0.9, 1, 0.9, 0, 0.5});
    EXPECT_EQ(
        shown(pet(Support::floor(), {700, 0}).tourLeg(1, 1100, 2)),
        "[walk(961, run: true), face(right: true), pose(crouch, 0.3), climb(1, left), tour(1, 1100, 3)]");
    EXPECT_TRUE(random.values.empty());
}

} // namespace
} // namespace px::test
