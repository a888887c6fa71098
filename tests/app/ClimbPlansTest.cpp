/*
 * Checks the plans a pet makes for getting onto, between and off windows, printing each plan as
 * text and comparing it word for word. A test shows a front-to-back list of windows, places a pet
 * on a support at a point, queues the random draws and then asks for the plan. Windows come before
 * the pet that stands on them, and draws before the plan that takes them. The random script is
 * shared by the cases of a test, so the loops that check for unused draws also empty it after each
 * case.
 */
#include "PlanFixture.h"

namespace px::test {
namespace {

struct ClimbPlans : PlanFixture {};

// A side qualifies only with a bottom low enough to reach and a top more than 60 up. Asking for a
// window relaxes the first limit (a bottom 200 up passes, 260 does not) and lets a distance of 900
// pass, but a top at 60 is refused even then.
TEST_F(ClimbPlans, ClimbCandidatesBySideCoverHeightAndDistance) {
    struct Case {
        const char* what;
        std::vector<WindowInfo> windows;
        double petX;
        // Empty lets the pet choose among all windows, which takes two draws when a climb comes
        // out. A number asks for that window: no draws, and a run with a crouch instead of a walk
        // with a look around.
        std::optional<std::uint32_t> target;
        std::initializer_list<double> draws;
        std::string expected;
    };
    // Spans x 600 to 1000. The pet stops 39 outside a side, so its two standing spots are 600 - 39
    // = 561 and 1000 + 39 = 1039.
    const WindowInfo w1 = win(1, {600, 0, 400, 300});
    // Expected by both cover cases: with the left side ruled out, the pet at 400 runs on to the
    // far side of the window.
    const std::string toRight =
        "[walk(1039, run: true), face(right: false), pose(crouch, 0.3), climb(1, right)]";
    // In the corner case window 9 starts at x 610 and leaves the side line at 600 free, yet it
    // covers the top at height 300 just where the climb ends, so both have to be open. Window 2
    // starts at 20, which would put its left spot at 20 - 39 = -19. The reach is measured to the
    // standing spot, not to the side: 1239 - (300 + 39) = 900 is just too far, 1238.9 is not.
    const Case cases[] = {
        {"any window: the first candidate",
         {w1},
         400,
         {},
         {0, 0},
         "[walk(561, run: false), face(right: true), pose(lookAround, 0.8), climb(1, left)]"},
        {"any window: the last candidate",
         {w1},
         400,
         {},
         {0.99, 0},
         "[walk(1039, run: false), face(right: false), pose(lookAround, 0.8), climb(1, right)]"},
        {"the left side too near the screen's edge",
         {win(2, {20, 0, 400, 300})},
         400,
         {},
         {0, 0},
         "[walk(459, run: false), face(right: false), pose(lookAround, 0.8), climb(2, right)]"},
        {"a window in front across the left side", {win(9, {500, 100, 150, 100}), w1}, 400, 1, {}, toRight},
        {"the top's left corner covered", {win(9, {610, 250, 120, 100}), w1}, 400, 1, {}, toRight},
        {"bottom 170 up",
         {win(3, {600, 170, 400, 200})},
         400,
         {},
         {0, 0},
         "[walk(561, run: false), face(right: true), pose(lookAround, 0.8), climb(3, left)]"},
        {"bottom 200 up", {win(3, {600, 200, 400, 200})}, 400, {}, {}, "none"},
        {"bottom 200 up, asked for",
         {win(3, {600, 200, 400, 200})},
         400,
         3,
         {},
         "[walk(561, run: true), face(right: true), pose(crouch, 0.3), climb(3, left)]"},
        {"bottom 260 up, asked for", {win(3, {600, 260, 400, 200})}, 400, 3, {}, "none"},
        {"top 60 up", {win(3, {600, 0, 400, 60})}, 400, 3, {}, "none"},
        {"top 61 up",
         {win(3, {600, 0, 400, 61})},
         400,
         3,
         {},
         "[walk(561, run: true), face(right: true), pose(crouch, 0.3), climb(3, left)]"},
        {"900 from the side", {win(4, {100, 0, 200, 300})}, 1239, {}, {}, "none"},
        {"899.9 from the side",
         {win(4, {100, 0, 200, 300})},
         1238.9,
         {},
         {0, 0},
         "[walk(339, run: false), face(right: false), pose(lookAround, 0.8), climb(4, right)]"},
        {"900 from the side, asked for",
         {win(4, {100, 0, 200, 300})},
         1239,
         4,
         {},
         "[walk(339, run: true), face(right: false), pose(crouch, 0.3), climb(4, right)]"},
    };
    for (const Case& c : cases) {
        show(c.windows);
        Cat& p = pet(Support::floor(), {c.petX, 0});
        random.script(c.draws);
        EXPECT_EQ(shown(p.climbPlan(c.target)), c.expected) << c.what;
        // An empty script proves that the plan took as many draws as the case lists, which the
        // text of the plan alone would not show.
        EXPECT_TRUE(random.values.empty()) << c.what;
        random.values.clear();
    }
    show({w1});
    EXPECT_EQ(shown(pet(Support::platform(1), {800, 300}).climbPlan(1)), "none") << "only from the floor";
}

TEST_F(ClimbPlans, AHopGoesToTheNearEndOfATopInTheHeightBand) {
    show({win(1, {600, 0, 400, 100})});
    Cat& p = pet(Support::floor(), {400, 0});
    random.script({0.5, 0, 0, 0});
    // The landing lies 60.6 inside the near end at 600, at the height of the top, and the take-off
    // 60 before it: 660.6 - 60 = 600.6.
    EXPECT_EQ(shown(p.jumpToPlatformPlan()),
              "[walk(600.6, run: false), face(right: true), pose(crouch, 0.35), jump(660.6, 100)]");
    ASSERT_EQ(roster.notes.size(), 1u);
    EXPECT_EQ(roster.notes[0], "Mia hops (1 ways)");

    // The cases below queue no draws of their own, as they only count the ways.
    random.lenient = true;
    struct Case {
        const char* what;
        Rect window;
        Support support;
        Point at;
        // An x position and the time until which landings near it are ruled out.
        std::optional<Cat::AvoidSpot> avoid;
        std::size_t ways;
    };
    const double later = 10; // the pet's own clock is still at 0
    // The rise has to be more than 30 and less than 240, counted from where the pet stands to the
    // window's y plus its height: -20 + 50 = 30 fails, -19 + 50 = 31 passes. Going down reaches
    // further, 700 - 100 = 600 but not 650. The avoided spot is compared with the landing at
    // 660.6, so 981 is 320.4 away and far enough.
    const Case cases[] = {
        {"30 up", {600, -20, 400, 50}, Support::floor(), {400, 0}, {}, 0},
        {"31 up", {600, -19, 400, 50}, Support::floor(), {400, 0}, {}, 1},
        {"239 up", {600, 0, 400, 239}, Support::floor(), {400, 0}, {}, 1},
        {"240 up", {600, 0, 400, 240}, Support::floor(), {400, 0}, {}, 0},
        {"600 down from a top", {600, 0, 400, 100}, Support::platform(20), {400, 700}, {}, 1},
        {"650 down from a top", {600, 0, 400, 50}, Support::platform(20), {400, 700}, {}, 0},
        {"landing near the avoided spot", {600, 0, 400, 100}, Support::floor(), {400, 0}, {{700, later}}, 0},
        {"the avoided spot 320.4 away", {600, 0, 400, 100}, Support::floor(), {400, 0}, {{981, later}}, 1},
        {"an avoided spot that has expired", {600, 0, 400, 100}, Support::floor(), {400, 0}, {{700, 0}}, 1},
        {"not from the own top", {600, 0, 400, 100}, Support::platform(1), {800, 100}, {}, 0},
    };
    for (const Case& c : cases) {
        // Window 20 is the high place to start from. Seen from the floor its top at 700 is far
        // above the band, so it adds no way of its own and the counts speak for window 1 alone.
        show({win(1, c.window), win(20, {0, 0, 500, 700})});
        Cat& q = pet(c.support, c.at);
        q.avoid = c.avoid;
        EXPECT_EQ(q.hopWays().size(), c.ways) << c.what;
    }
}

TEST_F(ClimbPlans, JumpDownOffTheNearerEndFacingOut) {
    struct Case {
        const char* what;
        Rect window;
        double petX;
        std::string expected;
    };
    // The pet walks to 25.5 inside the end and lands 44.5 outside it: 600 + 25.5 = 625.5 and 600 -
    // 44.5 = 555.5. In the last case the landing would be 1440 + 44.5 = 1484.5; it is held at
    // 1401, which is 39 short of the edge and even behind the take-off at 1414.5, while the pet
    // still faces right.
    const Case cases[] = {
        {"nearer the left end",
         {600, 0, 400, 300},
         700,
         "[walk(625.5, run: false), face(right: false), pose(crouch, 0.3), jump(555.5, 0)]"},
        {"exactly in the middle: right",
         {600, 0, 400, 300},
         800,
         "[walk(974.5, run: false), face(right: true), pose(crouch, 0.3), jump(1044.5, 0)]"},
        {"the landing kept on the screen",
         {1100, 0, 340, 300},
         1400,
         "[walk(1414.5, run: false), face(right: true), pose(crouch, 0.3), jump(1401, 0)]"},
    };
    for (const Case& c : cases) {
        show({win(1, c.window)});
        Cat& p = pet(Support::platform(1), {c.petX, 300});
        random.script({0, 0});
        EXPECT_EQ(shown(p.jumpDownPlan()), c.expected) << c.what;
    }
    EXPECT_EQ(shown(pet(Support::floor(), {400, 0}).jumpDownPlan()), "none");
}

TEST_F(ClimbPlans, SlidesNeedATallWindowAWideStretchAndNothingInFront) {
    struct Case {
        const char* what;
        std::vector<WindowInfo> windows;
        Support support;
        Point at;
        std::initializer_list<double> draws;
        std::string expected;
    };
    // The first draw places the start along the free stretch, 300 + 0.5 * 500 = 550, and the
    // second picks the facing. Window 9 reaches up to 390 only, so the top at 400 stays free and a
    // start is drawn, but 550 lies within its 490 to 610 and the slide is given up after that one
    // draw.
    const Case cases[] = {
        {"a tall window",
         {win(7, {300, 0, 500, 400})},
         Support::platform(7),
         {500, 400},
         {0.5, 0.99, 0},
         "[walk(550, run: false), face(right: false), pose(crouch, 0.4), slide(7)]"},
        {"161 tall",
         {win(7, {300, 0, 500, 161})},
         Support::platform(7),
         {500, 161},
         {0.5, 0.2, 0},
         "[walk(550, run: false), face(right: true), pose(crouch, 0.4), slide(7)]"},
        {"160 tall", {win(7, {300, 0, 500, 160})}, Support::platform(7), {500, 160}, {}, "none"},
        {"a stretch 1.5 body lengths wide or less",
         {win(7, {300, 0, 123, 400})},
         Support::platform(7),
         {360, 400},
         {},
         "none"},
        {"a window in front over the start",
         {win(9, {490, 300, 120, 90}), win(7, {300, 0, 500, 400})},
         Support::platform(7),
         {500, 400},
         {0.5},
         "none"},
        {"on the floor", {win(7, {300, 0, 500, 400})}, Support::floor(), {500, 0}, {}, "none"},
    };
    for (const Case& c : cases) {
        show(c.windows);
        Cat& p = pet(c.support, c.at);
        random.script(c.draws);
        EXPECT_EQ(shown(p.slideDownPlan()), c.expected) << c.what;
        EXPECT_TRUE(random.values.empty()) << c.what;
        random.values.clear();
    }
    // At 200 tall and 400 wide this block would pass both size limits, so the refusal comes from
    // its being the Dock.
    bottomDock({500, 0, 400, 200});
    show({});
    EXPECT_EQ(shown(pet(Support::platform(World::dockWindowID), {700, 200}).slideDownPlan()), "none")
        << "never down the Dock";
}

TEST_F(ClimbPlans, AHiddenPetComesOutToAWideStretchOrJumpsDown) {
    // Window 9 covers the top from 900 on and leaves 600 to 900 free, wide enough to walk out to.
    show({win(9, {900, 200, 200, 200}), win(1, {600, 0, 400, 300})});
    Cat& p = pet(Support::platform(1), {850, 300});
    EXPECT_EQ(shown(p.comeOutPlan()), "none") << "not hidden";
    // The place is the same as before; only the depth has changed, and that is what makes the pet
    // count as hidden at 850.
    p.zMode = ZMode::on(1);
    random.script({0, 0, 0});
    EXPECT_EQ(shown(p.comeOutPlan()),
              "[pose(lookAround, 1), walk(810.2, run: false), pose(idle, 1), pose(lookAround, 2)]");

    // Now 650 to 950 is covered and just 50 is left at either end, too little to stand in. The pet
    // leaves from where it is, without a walk to an end: 800 - 70 = 730.
    show({win(9, {650, 200, 300, 200}), win(1, {600, 0, 400, 300})});
    Cat& q = pet(Support::platform(1), {800, 300});
    q.zMode = ZMode::on(1);
    random.script({0.2, 0, 0, 0});
    EXPECT_EQ(shown(q.comeOutPlan()),
              "[pose(lookAround, 1), face(right: false), pose(crouch, 0.3), jump(730, 0)]");
}

} // namespace
} // namespace px::test
