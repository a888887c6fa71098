/*
 * Checks the plans of a pet that jumps up to a window's underside, hangs there and leaves it again
 * by climbing up, leaping across, grabbing another window or letting go. Each test lays out
 * windows, places a pet, scripts the random draws and compares the plan as text; the steps
 * themselves are not run. The tests of the single plans come first, and the last one covers the
 * draw that chooses among them. The scripts must match the order in which the plans take their
 * draws, so an added or moved draw changes the expected results.
 */
#include "PlanFixture.h"

namespace px::test {
namespace {

// A window hung from at scale 3: underside at 400, a hanging pet's feet at 313, underside range
// 306…794, so the range the pet moves along is 325.5…774.5; its top at 600.
struct HangPlans : PlanFixture {
    const WindowInfo w12 = win(12, {300, 400, 500, 200});

    // The feet hang 87 below the underside: 400 - 87 = 313. The tests get rises and leap heights
    // from the feet, not from the underside.
    Cat& hanging(double x) { return pet(Support::hang(12), {x, 313}); }

    static std::string options(const std::vector<Cat::GrabOption>& list) {
        std::string out;
        for (auto& o : list)
            out += "(" + std::to_string(o.id) + ", " + num::format(o.x) + ", " + num::format(o.rise) + ")";
        return out;
    }
};

TEST_F(HangPlans, GrabOptionsCatchAboveTheReachableGround) {
    // underside 350 up: rise 263, catchable between 645 and 955
    show({win(3, {600, 350, 400, 200})});
    struct Case {
        const char* what;
        double petX;
        std::initializer_list<double> draws;
        std::string expected;
    };
    // The catchable part ends 45 inside each edge of the window, and the rise is 350 - 87 = 263. A
    // draw of 0 shifts the pet's x by -60 and 1 by +60, so 800 gives 740 or 860. From 400 the
    // shift reaches only 460, which is raised to 645. Right of the range no draw is scripted.
    const Case cases[] = {
        {"left of the reachable part: jittered, then raised into it", 400, {1}, "(3, 645, 263)"},
        {"inside: jittered by up to 60", 800, {0}, "(3, 740, 263)"},
        {"inside, the other way", 800, {1}, "(3, 860, 263)"},
        {"right of it: its right end", 1200, {}, "(3, 955, 263)"},
    };
    for (const Case& c : cases) {
        Cat& p = pet(Support::floor(), {c.petX, 0});
        random.script(c.draws);
        EXPECT_EQ(options(p.grabOptions(30)), c.expected) << c.what;
        EXPECT_TRUE(random.values.empty()) << c.what;
        random.values.clear();
    }
}

TEST_F(HangPlans, GrabOptionsRiseBetweenTheMinimumAndTheLeapsReach) {
    random.lenient = true;
    // standing on a top at 100 under an underside 35 above the hanging height
    show({win(21, {400, 222, 400, 100}), win(20, {0, 0, 800, 100})});
    // The hanging height is 222 - 87 = 135, a rise of 35 from the top at 100: enough for a minimum
    // of 30, too little for 40.
    Cat& onTop = pet(Support::platform(20), {300, 100});
    EXPECT_EQ(onTop.grabOptions(30).size(), 1u) << "the route planner's minimum";
    EXPECT_EQ(onTop.grabOptions(40).size(), 0u) << "the grab plan's minimum";

    // 417 - 87 = 330 is already too high, so the upper limit itself is excluded.
    show({win(3, {600, 417, 400, 200})});
    EXPECT_EQ(pet(Support::floor(), {800, 0}).grabOptions(30).size(), 0u) << "rise 330";
    show({win(3, {600, 416.9, 400, 200})});
    EXPECT_EQ(pet(Support::floor(), {800, 0}).grabOptions(30).size(), 1u) << "rise 329.9";

    show({win(3, {600, 350, 400, 200})});
    EXPECT_EQ(pet(Support::wall(3, WallSide::left), {600, 100}).grabOptions(30).size(), 0u) << "on a side";
}

TEST_F(HangPlans, AGrabRunsWhenFarAndLeapsOnFromHanging) {
    show({win(3, {600, 350, 400, 200})});
    Cat& p = pet(Support::floor(), {400, 0});
    // The first draw, 0.5, means no shift: the catch point is the pet's x, 400, raised to 645.
    random.script({0.5, 0, 0.2, 0});
    EXPECT_EQ(shown(p.grabPlan()),
              "[walk(645, run: true), face(right: true), pose(crouch, 0.4), grab(3, 645)]");
    ASSERT_FALSE(roster.notes.empty());
    // The note is written while planning, before the pet has moved.
    EXPECT_EQ(roster.notes.back(), "Mia jumps up under 3");

    // The catch point 645 is 55 from the avoided 700. The one draw scripted next is the shift,
    // which is taken before the option is rejected.
    p.avoid = Cat::AvoidSpot{700, 10};
    random.script({0.5});
    EXPECT_EQ(shown(p.grabPlan()), "none") << "the catch point is near the avoided spot";

    // from under one window on to the underside of another, 100 higher
    show({win(14, {700, 500, 400, 100}), w12});
    // Window 14 is catchable from 745 on, still within the 774.5 this pet can reach along its own
    // underside. A hanging pet pauses in the hang pose where one on the floor turns and crouches.
    Cat& h = hanging(700);
    random.script({0.5, 0, 0});
    EXPECT_EQ(shown(h.grabPlan()), "[walk(745, run: false), pose(hang, 0.3), grab(14, 745)]");
}

TEST_F(HangPlans, ClimbingUpNeedsACornerWithAFreeTop) {
    struct Case {
        const char* what;
        std::vector<WindowInfo> front;
        double petX;
        std::string expected;
    };
    const std::string left = "[walk(325.5, run: false), pose(hang, 0.2), hangUp(left)]";
    const std::string right = "[walk(774.5, run: false), pose(hang, 0.2), hangUp(right)]";
    // The ends of the range are 325.5 and 774.5, so 550 is 224.5 from both and the tie goes left.
    // A cover over one top corner sends the pet to the other end, even if that is farther. In the
    // last case the top is free, but the covers hide the underside near both corners, so the pet
    // can't get to them.
    const Case cases[] = {
        {"nearer the left end", {}, 500, left},
        {"nearer the right end", {}, 700, right},
        {"exactly between: left", {}, 550, left},
        {"the top's left corner covered", {win(9, {230, 580, 120, 100})}, 500, right},
        {"both top corners covered",
         {win(9, {230, 580, 120, 100}), win(10, {750, 580, 120, 100})},
         500,
         "none"},
        {"the underside cut short at both ends",
         {win(9, {230, 300, 120, 150}), win(10, {750, 300, 120, 150})},
         500,
         "none"},
    };
    for (const Case& c : cases) {
        auto windows = c.front;
        // Windows are listed from front to back, so w12 goes last and the others cover it.
        windows.push_back(w12);
        show(windows);
        Cat& p = hanging(c.petX);
        // The one draw sets the pause before the climb, 0.2 at its low end; without a plan it
        // would stay unread.
        if (c.expected != "none")
            random.script({0});
        EXPECT_EQ(shown(p.hangUpSteps()), c.expected) << c.what;
    }
    EXPECT_EQ(shown(pet(Support::floor(), {500, 0}).hangUpSteps()), "none") << "not hanging";
}

TEST_F(HangPlans, LeapsAcrossGoToTopsBesideTheUnderside) {
    struct Case {
        const char* what;
        WindowInfo other;
        std::string expected;
    };
    // The landing point lies 60.6 inside the near edge: 1000 + 60.6 = 1060.6, or 250 - 60.6 =
    // 189.4. Heights count from the feet at 313: a top at 462.9 is 149.9 above, one at 53 is 260
    // below. The last case would leap from 774.5 to 1160.6, about 386, which is too far.
    const Case cases[] = {
        {"a top to the right", win(13, {1000, 300, 300, 100}),
         "[walk(774.5, run: false), face(right: true), jump(1060.6, 400)]"},
        {"a top to the left", win(16, {0, 250, 250, 100}),
         "[walk(325.5, run: false), face(right: false), jump(189.4, 350)]"},
        {"a top right below the underside", win(15, {500, 200, 200, 50}), "none"},
        {"149.9 above", win(13, {1000, 362.9, 300, 100}),
         "[walk(774.5, run: false), face(right: true), jump(1060.6, 462.9)]"},
        {"150 above", win(13, {1000, 363, 300, 100}), "none"},
        {"260 below", win(13, {1000, 0, 300, 53}), "none"},
        {"386 to leap", win(13, {1100, 300, 300, 100}), "none"},
    };
    for (const Case& c : cases) {
        show({c.other, w12});
        Cat& p = hanging(500);
        random.script({0});
        EXPECT_EQ(shown(p.leapFromHangPlan()), c.expected) << c.what;
        // The cases without a plan may leave the draw unread.
        random.values.clear();
    }
}

TEST_F(HangPlans, TheHangPlanDrawDecidesWithFallThrough) {
    struct Case {
        const char* what;
        std::vector<WindowInfo> windows;
        double energy;
        std::initializer_list<double> draws; // move?, [x, run?, pause?, pause], u, ...
        std::string expected;
    };
    const WindowInfo across = win(13, {1000, 300, 300, 100});
    const WindowInfo above = win(14, {700, 500, 400, 100});
    // u climbs at 0.54 but not at 0.55, and a choice that finds no window passes on to the next.
    // With no move made and nowhere to go, the pet drops. The run draw is taken at energy 0.8 but
    // not at 0.7, so the lively script has one value more. A climb or a drop is added after the
    // move, while a grab discards it: the walk to 550 is missing there.
    const Case cases[] = {
        {"0.54: climb up",
         {w12},
         0.7,
         {0.9, 0.54, 0},
         "[walk(325.5, run: false), pose(hang, 0.2), hangUp(left)]"},
        {"move, pause, climb up",
         {w12},
         0.7,
         {0.1, 0.5, 0.2, 0, 0.54, 0},
         "[walk(550, run: false), pose(hang, 0.5), walk(325.5, run: false), pose(hang, 0.2), hangUp(left)]"},
        {"0.55 with nothing else: drop", {w12}, 0.7, {0.9, 0.55, 0}, "[pose(hang, 0.3), letGo]"},
        {"0.6: a grab replaces the moves",
         {above, w12},
         0.7,
         {0.1, 0.5, 0.9, 0.6, 0.5, 0, 0},
         "[walk(745, run: false), pose(hang, 0.3), grab(14, 745)]"},
        {"0.7: leap across",
         {across, w12},
         0.7,
         {0.9, 0.7, 0},
         "[walk(774.5, run: false), face(right: true), jump(1060.6, 400)]"},
        {"0.85: just move along", {across, w12}, 0.7, {0.1, 0.5, 0.9, 0.85}, "[walk(550, run: false)]"},
        {"lively: the move may be a run",
         {across, w12},
         0.8,
         {0.1, 0.5, 0.2, 0.9, 0.85},
         "[walk(550, run: true)]"},
        {"0.9: move and drop",
         {across, w12},
         0.7,
         {0.1, 0.5, 0.9, 0.9, 0},
         "[walk(550, run: false), pose(hang, 0.3), letGo]"},
    };
    for (const Case& c : cases) {
        show(c.windows);
        Cat& p = hanging(500);
        p.energy = c.energy;
        random.script(c.draws);
        EXPECT_EQ(shown(p.hangPlan()), c.expected) << c.what;
        // This catches a draw that was skipped even where the plan's text still matches.
        EXPECT_TRUE(random.values.empty()) << c.what;
        random.values.clear();
    }
}

} // namespace
} // namespace px::test
