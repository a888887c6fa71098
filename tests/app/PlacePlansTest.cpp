/*
 * Checks the plans a pet makes for going to a place: a patch of sun, the top of a window, or the
 * pointer. A case puts a pet on a support, scripts the random draws and compares the plan, written
 * out as text, with the expected steps; "none" stands for no plan. The draws are used up in order,
 * so the tests also pin how many a plan takes, and a plan that asks for one more or one fewer
 * fails even if its steps look right.
 */
#include "PlanFixture.h"

namespace px::test {
namespace {

struct PlacePlans : PlanFixture {};

// The floor's walkable range at scale 3 is 39 ... 1401.
TEST_F(PlacePlans, TheSunNapNeedsThePatchOnThePetsGround) {
    // The spot is an x on the floor, and draws lists the random values in the order the plan asks
    // for them. An empty list means the plan has to be turned down before the first draw.
    struct Case {
        const char* what;
        double petX, spot, energy;
        std::initializer_list<double> draws;
        std::string expected;
    };
    // The last two cases mark the edge: the range ends at 1401 and half a body is 39, so 1439.9 is
    // still accepted and clamped to 1401, while 1401 + 39 = 1440 is already too far.
    const Case cases[] = {
        {"within 4 of the spot: no walk; knead, sleep by sleepiness",
         400,
         403,
         0.7,
         {0.2, 0.2, 0, 0},
         "[face(right: true), pose(knead, 1.5), pose(sleep, 77), once(stretch)]"},
        {"a lively pet may roll, loaf and groom",
         400,
         700,
         0.9,
         {0.9, 0.9, 0.2, 0, 0, 1},
         "[walk(700, run: false), face(right: false), pose(roll, 2), pose(loaf, 15), pose(groom, 4)]"},
        {"a lively pet on the other side of the coin sleeps",
         400,
         700,
         0.9,
         {0.9, 0.9, 0.9, 1},
         "[walk(700, run: false), face(right: false), pose(sleep, 220), once(stretch)]"},
        {"just inside half a body off the range: walks to its end",
         400,
         1439.9,
         0.7,
         {0.9, 0.9, 0},
         "[walk(1401, run: false), face(right: false), pose(sleep, 77), once(stretch)]"},
        {"half a body off the range: none", 400, 1440, 0.7, {}, "none"},
    };
    for (const Case& c : cases) {
        Cat& p = pet(Support::floor(), {c.petX, 0});
        p.energy = c.energy;
        random.script(c.draws);
        EXPECT_EQ(shown(p.sunPlan(c.spot)), c.expected) << c.what;
        // Draws left over mean that the plan took another branch than the case describes; they are
        // cleared below so that they can't leak into the next case.
        EXPECT_TRUE(random.values.empty()) << c.what;
        random.values.clear();
    }
}

TEST_F(PlacePlans, AWindowSitRestsOnAVisibleStretchAndGivesUpAfterSixLegs) {
    // Window 1's top (y 300) runs from 600 to 1000; window 2 in front of it hides 700 ... 850, which
    // leaves the stretches 600 ... 700 (too narrow for 1.4 body lengths) and 850 ... 1000.
    show({win(2, {700, 0, 150, 500}), win(1, {600, 0, 400, 300})});
    // Without an x the plan picks the place itself. attempt counts the legs already made toward
    // the window, and call says whether a call is going on.
    struct Case {
        const char* what;
        Support support;
        Point at;
        std::optional<double> x;
        int attempt;
        double energy;
        bool call;
        std::initializer_list<double> draws;
        std::string expected;
    };
    // In the arrivals a draw sets a place within a range: 0 gives knead 1.5 and sleep 40, 1 gives
    // 3 and 120. From the floor the pet walks to 561, half a body left of the window's edge (600 -
    // 39), and climbs there. The plan then ends in seekWindow with the attempt raised by one: 0
    // becomes 1, 5 becomes 6, and an attempt of 6 gets no plan, which keeps a pet from trying
    // forever.
    const Case cases[] = {
        {"on the top already, near x: only the arrival, lively",
         Support::platform(1),
         {900, 300},
         920,
         2,
         0.7,
         false,
         {0.9, 0, 0, 0},
         "[face(right: false), pose(loaf, 20), pose(lookAround, 2), pose(loaf, 10)]"},
        {"a tired pet kneads and sleeps",
         Support::platform(1),
         {900, 300},
         920,
         0,
         0.44,
         false,
         {0.2, 0, 0},
         "[face(right: true), pose(knead, 1.5), pose(sleep, 40)]"},
        {"during a call a lively pet sleeps too",
         Support::platform(1),
         {900, 300},
         920,
         0,
         0.9,
         true,
         {0.2, 1, 1},
         "[face(right: true), pose(knead, 3), pose(sleep, 120)]"},
        {"an x on the narrow stretch goes to the nearest usable one, 13 in from its end",
         Support::platform(1),
         {980, 300},
         650,
         0,
         0.44,
         false,
         {0.2, 0, 0},
         "[walk(893, run: true), face(right: true), pose(knead, 1.5), pose(sleep, 40)]"},
        {"from the floor: a leg toward the widest stretch, then another try",
         Support::floor(),
         {300, 0},
         std::nullopt,
         0,
         0.7,
         false,
         {0.5, 0.2, 0, 0, 0, 0.5},
         "[walk(561, run: true), face(right: true), pose(crouch, 0.3), climb(1, left), "
         "seekWindow(1, 924, 1)]"},
        {"on that top without an x: none",
         Support::platform(1),
         {900, 300},
         std::nullopt,
         0,
         0.7,
         false,
         {},
         "none"},
        {"the sixth retry still plans",
         Support::floor(),
         {300, 0},
         925,
         5,
         0.7,
         false,
         {0.2, 0, 0, 0, 0.5},
         "[walk(561, run: true), face(right: true), pose(crouch, 0.3), climb(1, left), "
         "seekWindow(1, 925, 6)]"},
        {"a seventh leg is not planned", Support::floor(), {300, 0}, 925, 6, 0.7, false, {}, "none"},
    };
    for (const Case& c : cases) {
        Cat& p = pet(c.support, c.at);
        p.energy = c.energy;
        // Set for each case, as a call left on from the case before would turn a loaf into a
        // sleep.
        monitors.call = c.call;
        random.script(c.draws);
        EXPECT_EQ(shown(p.windowSitPlan(1, c.x, c.attempt)), c.expected) << c.what;
        EXPECT_TRUE(random.values.empty()) << c.what;
        random.values.clear();
    }

    // A window whose visible top is nowhere wide enough, an unknown window, climbing switched off.
    show({win(2, {650, 0, 300, 500}), win(1, {600, 0, 400, 300})});
    // Window 2 now covers 650 ... 950 and leaves two stretches of 50, both short of 1.4 body
    // lengths (about 109).
    Cat& p = pet(Support::floor(), {300, 0});
    EXPECT_EQ(shown(p.windowSitPlan(1, std::nullopt, 0)), "none");
    EXPECT_EQ(shown(p.windowSitPlan(9, std::nullopt, 0)), "none");
    // Switched off only now, so that the two refusals above come from the windows themselves.
    // Window 2 is in front with its whole top in view, which leaves the switch as the reason here.
    settings.set(&SettingsValues::allowClimbing, false);
    EXPECT_EQ(shown(p.windowSitPlan(2, std::nullopt, 0)), "none");
    EXPECT_TRUE(random.values.empty());
}

TEST_F(PlacePlans, AVisitGoesToThePointerOnThePetsScreenOnly) {
    screens.list.push_back(FakeDesktop::screenAt({1440, 0, 1440, 900}));
    show({win(1, {600, 0, 400, 500})});
    struct Case {
        const char* what;
        Support support;
        Point at;
        Point pointer;
        std::initializer_list<double> draws;
        std::string expected;
    };
    // The first draw shifts the goal around the pointer: 0.5 hits it exactly, 1 lands 62.4 to the
    // right, 0.8 of a body length of 78. The pet at 650 is turned down only after that draw, as
    // its distance is measured to the shifted goal or at least checked later; the other screen and
    // hanging are ruled out before any draw. A pointer 50 below the top keeps the pet up there,
    // one 400 below sends it down first.
    const Case cases[] = {
        {"on the floor: beside the pointer, happy, hearts, a loaf",
         Support::floor(),
         {200, 0},
         {700, 300},
         {0.5, 0, 0.2, 0},
         "[walk(700, run: false), faceMouse, pose(happy, 1), hearts, pose(loaf, 10)]"},
        {"or a sleep",
         Support::floor(),
         {200, 0},
         {700, 300},
         {1, 1, 0.9, 1},
         "[walk(762.4, run: false), faceMouse, pose(happy, 1.8), hearts, pose(sleep, 90)]"},
        {"the pointer within a body length: none", Support::floor(), {650, 0}, {700, 300}, {0.5}, "none"},
        {"the pointer on the other screen: none", Support::floor(), {1300, 0}, {1500, 10}, {}, "none"},
        {"on a top with the pointer far below: down first",
         Support::platform(1),
         {700, 500},
         {900, 100},
         {0.5, 0, 0, 0, 0.2, 0},
         "[walk(625.5, run: false), face(right: false), pose(crouch, 0.3), jump(555.5, 0), "
         "walk(900, run: false), faceMouse, pose(happy, 1), hearts, pose(loaf, 10)]"},
        {"on a top with the pointer near its height: along the top",
         Support::platform(1),
         {700, 500},
         {900, 450},
         {0.5, 0, 0.2, 0},
         "[walk(900, run: false), faceMouse, pose(happy, 1), hearts, pose(loaf, 10)]"},
        {"while hanging: none", Support::hang(1), {700, 500}, {900, 450}, {}, "none"},
    };
    for (const Case& c : cases) {
        Cat& p = pet(c.support, c.at);
        context.pointer.location = c.pointer;
        random.script(c.draws);
        EXPECT_EQ(shown(p.visitPlan()), c.expected) << c.what;
        EXPECT_TRUE(random.values.empty()) << c.what;
        random.values.clear();
    }
}

} // namespace
} // namespace px::test
