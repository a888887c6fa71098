/*
 * Checks the steps a pet plans toward a goal, with the cases grouped in tables by situation. For
 * each case the fixture sets up the climbing setting, windows, pet and random draws, asks for a
 * route and compares the plan, rendered as text, with an expected string. The draws are a scripted
 * queue that must end up empty, so a case fixes which rolls are made as well as their outcome. A
 * plan for the goal's own ground ends in the arrival step handed in, a partial one in seekTreat,
 * and no plan reads "none".
 */
#include "PlanFixture.h"

namespace px::test {
namespace {

struct Route : PlanFixture {
    struct Case {
        const char* what;
        std::vector<WindowInfo> windows; // front to back
        Support support;
        Point at;
        double x, y;
        Support target;
        // Random values in the order the planner takes them; an empty list means the route must be
        // found without a single roll.
        std::initializer_list<double> draws;
        std::string expected;
        // Cases are filled by position, so one that turns climbing off has to spell out the dog
        // flag before it.
        bool dog = false;
        bool climbing = true;
    };

    // Runs the cases in order on one fixture, so whatever a case could leave behind is either set
    // again at the top of the loop or cleared at its end.
    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            settings.set(&SettingsValues::allowClimbing, c.climbing);
            show(c.windows);
            Cat& p = pet(c.support, c.at, c.dog);
            random.script(c.draws);
            // The face step stands for what the pet does on arrival and seekTreat for trying again
            // later, so the last step of the text tells which of the two endings the planner
            // chose.
            auto plan = p.route(c.x, c.y, c.target, {step::Face{true}}, step::SeekTreat{});
            EXPECT_EQ(shown(plan), c.expected) << c.what;
            EXPECT_TRUE(random.values.empty()) << c.what << ": draws left over";
            // Leftover draws would be taken by the next case and make it fail for the wrong
            // reason.
            random.values.clear();
        }
    }
};

const Support floor_ = Support::floor();
Support top(std::uint32_t id) {
    return Support::platform(id);
}

// A goal exactly 40 points away is walked to and 40.1 is run. The floor's walkable range starts at
// 39, so a goal at 10 is cut to 39 and still counts as arrival.
TEST_F(Route, OnTheSameGroundItWalksOrRunsAndArrives) {
    check({
        {"40 points away: a walk",
         {},
         floor_,
         {400, 0},
         440,
         0,
         floor_,
         {},
         "[walk(440, run: false), face(right: true)]"},
        {"a little further: a run",
         {},
         floor_,
         {400, 0},
         440.1,
         0,
         floor_,
         {},
         "[walk(440.1, run: true), face(right: true)]"},
        {"beyond the walkable range: to its end",
         {},
         floor_,
         {400, 0},
         10,
         0,
         floor_,
         {},
         "[walk(39, run: true), face(right: true)]"},
        {"on the own top",
         {win(1, {600, 0, 400, 300})},
         top(1),
         {700, 300},
         900,
         300,
         top(1),
         {},
         "[walk(900, run: true), face(right: true)]"},
    });
}

// The top spans 600 to 1000 and is walkable from 625.5. From 700 that end is 74.5 away and the
// other one 274.5, so the dog goes left although its goal lies to the right. The draw of 0.5 puts
// the landing 110 out: 625.5 - 110 = 515.5.
TEST_F(Route, DogsNeverGoUpButJumpDownFirst) {
    std::vector<WindowInfo> two{win(2, {1100, 0, 300, 500}), win(1, {600, 0, 400, 300})};
    check({
        {"a dog on the floor to a top", two, floor_, {400, 0}, 1200, 500, top(2), {}, "none", true},
        {"a dog on a top to another top: down off the nearer end",
         two,
         top(1),
         {700, 300},
         1200,
         500,
         top(2),
         {0.5, 0},
         "[walk(625.5, run: false), face(right: false), pose(crouch, 0.3), jump(515.5, 0), seekTreat]",
         true},
    });
}

TEST_F(Route, ALowDockBetweenPetAndGoalIsHoppedOnto) {
    // The Dock starts at 500. The pet takes off at 460, 40 short of it, and lands 54.6 in, at
    // 554.6.
    bottomDock({500, 0, 400, 60});
    check({{"Dock 60 high",
            {},
            floor_,
            {300, 0},
            1200,
            0,
            floor_,
            {0, 0},
            "[walk(460, run: true), face(right: true), pose(crouch, 0.25), jump(554.6, 60), seekTreat]"}});
    // With the higher Dock the run ends at 461, which is 39 before its edge, and one draw is used
    // instead of two.
    bottomDock({500, 0, 400, 220});
    clock.advance(60); // the Dock is looked at again only now and then
    // too high to hop onto: a run to the end of the stretch and another try from there
    check(
        {{"Dock 220 high", {}, floor_, {300, 0}, 1200, 0, floor_, {0}, "[walk(461, run: true), seekTreat]"}});
}

// Climbing is tried by a roll first: 0.59 takes it and 0.6 does not. If no leap is possible
// either, the climb comes back without another roll, so both cases use one draw and give the same
// plan.
TEST_F(Route, HighGoalsAreClimbedLeaptOrHoppedTo) {
    std::vector<WindowInfo> side{win(1, {600, 0, 400, 300})};
    // The window hangs from 350 to 550 above the floor, so the way up is a grab at its underside.
    // The third draw decides on it: 0.69 leaps, 0.7 refuses and leaves no plan. The fourth draw is
    // taken only when the leap goes ahead.
    std::vector<WindowInfo> high{win(3, {600, 350, 400, 200})};
    // With climbing off, the planner picks the 100 high top starting at 900, 100 from the goal's x
    // of 800, over the 200 high one ending at 400. It lands 45 in from the edge, at 945, and takes
    // off 50 before that.
    std::vector<WindowInfo> steps{win(5, {900, 0, 300, 100}), win(4, {100, 0, 300, 200}),
                                  win(3, {600, 350, 400, 200})};
    const char* climb =
        "[walk(561, run: true), face(right: true), pose(crouch, 0.3), climb(1, left), seekTreat]";
    check({
        {"climb on the first roll", side, floor_, {400, 0}, 800, 300, top(1), {0.59}, climb},
        {"no leap either: climb without a roll", side, floor_, {400, 0}, 800, 300, top(1), {0.6}, climb},
        {"climbing off: no hop onto the goal itself",
         side,
         floor_,
         {400, 0},
         800,
         300,
         top(1),
         {},
         "none",
         false,
         false},
        {"leap to the goal's underside",
         high,
         floor_,
         {400, 0},
         800,
         550,
         top(3),
         {0.5, 0.5, 0.69, 0},
         "[walk(645, run: true), pose(crouch, 0.3), grab(3, 645), seekTreat]"},
        {"leap refused, nothing else", high, floor_, {400, 0}, 800, 550, top(3), {0.5, 0.5, 0.7}, "none"},
        {"the best of two tops on the way up",
         steps,
         floor_,
         {600, 0},
         800,
         550,
         top(3),
         {0, 0},
         "[walk(895, run: true), face(right: true), pose(crouch, 0.25), jump(945, 100), seekTreat]",
         false,
         false},
    });
}

// Climbing is off in both cases, so only a jump could give a plan. At 230 there is none, and at
// 229.9 the pet jumps from 750, 50 short of the landing.
TEST_F(Route, TheHighGoalStartsAt230PointsUp) {
    check({
        {"230 up, climbing off",
         {win(1, {600, 0, 400, 230})},
         floor_,
         {400, 0},
         800,
         230,
         top(1),
         {},
         "none",
         false,
         false},
        {"229.9 up: a jump",
         {win(1, {600, 0, 400, 229.9})},
         floor_,
         {400, 0},
         800,
         229.9,
         top(1),
         {0, 0},
         "[walk(750, run: true), face(right: true), pose(crouch, 0.25), jump(800, 229.9), seekTreat]",
         false,
         false},
    });
}

// Plans start from the walkable end facing the goal, 25.5 inside the window's edge, such as 300 +
// 25.5 = 325.5. From 400 up a draw of 0.29 slides and 0.3 jumps; from 150 up the slide roll is not
// made at all, which is why that case has a single draw.
TEST_F(Route, DownwardGoalsAreSlidOrJumpedTo) {
    std::vector<WindowInfo> tall{win(7, {300, 0, 500, 400})};
    std::vector<WindowInfo> low{win(8, {300, 0, 500, 150})};
    std::vector<WindowInfo> corner{win(10, {0, 0, 300, 100})};
    // From the end at 274.5, a floor goal at 874.5 is exactly 600 away and takes one jump. One at
    // 900 is 625.5 away, so the pet only drops 60 out, at 334.5, and seeks again. For the far top
    // it runs to 274.5, and once it stands there no step is left to plan.
    std::vector<WindowInfo> far{win(11, {1000, 0, 300, 200}), win(10, {0, 0, 300, 100})};
    check({
        {"slide on the roll",
         tall,
         top(7),
         {500, 400},
         100,
         0,
         floor_,
         {0.29, 0.5, 0.5, 0.5},
         "[walk(325.5, run: true), pose(crouch, 0.3), slide(7), seekTreat]"},
        {"no slide: a jump down toward the goal",
         tall,
         top(7),
         {500, 400},
         100,
         0,
         floor_,
         {0.3, 0},
         "[walk(325.5, run: true), face(right: false), pose(crouch, 0.25), jump(100, 0), seekTreat]"},
        {"150 down is no slide",
         low,
         top(8),
         {500, 150},
         100,
         0,
         floor_,
         {0},
         "[walk(325.5, run: true), face(right: false), pose(crouch, 0.25), jump(100, 0), seekTreat]"},
        {"600 from the take-off: still one jump",
         corner,
         top(10),
         {150, 100},
         874.5,
         0,
         floor_,
         {0},
         "[walk(274.5, run: true), face(right: true), pose(crouch, 0.25), jump(874.5, 0), seekTreat]"},
        {"further: off the end toward the goal",
         corner,
         top(10),
         {150, 100},
         900,
         0,
         floor_,
         {0, 0},
         "[walk(274.5, run: true), face(right: true), pose(crouch, 0.25), jump(334.5, 0), seekTreat]"},
        {"a far top: run toward it",
         far,
         top(10),
         {150, 100},
         1100,
         200,
         top(11),
         {0},
         "[walk(274.5, run: true), seekTreat]"},
        {"already as near as it gets: no plan", far, top(10), {274.5, 100}, 1100, 200, top(11), {0}, "none"},
    });
}

// The pet hangs at height 313 under a window spanning 300 to 800. A leap starts at the end at
// 774.5 and needs the goal less than 380 further on (1154.4 - 774.5 = 379.9) and less than 150
// above the pet (462.9 - 313 = 149.9). At either limit it lets go instead.
TEST_F(Route, AHangingPetClimbsUpLeapsAcrossOrDrops) {
    auto under = [](Rect other) {
        return std::vector<WindowInfo>{win(13, other), win(12, {300, 400, 500, 200})};
    };
    // A goal at 600 lies on the window's own top, so the pet climbs up at 325.5, 174.5 away
    // against 274.5 for the other end. A goal at 597.9 no longer counts as on that top, and the
    // pet drops at the goal's x.
    std::vector<WindowInfo> near = under({1000, 300, 300, 100});
    Support h = Support::hang(12);
    Point at{500, 313};
    check({
        {"goal on its own top: climb up the nearer end",
         near,
         h,
         at,
         500,
         600,
         top(12),
         {0},
         "[walk(325.5, run: false), pose(hang, 0.2), hangUp(left), seekTreat]"},
        {"goal just below its top: drop",
         near,
         h,
         at,
         500,
         597.9,
         top(12),
         {},
         "[walk(500, run: false), letGo, seekTreat]"},
        {"another top in reach: leap across",
         near,
         h,
         at,
         1050,
         400,
         top(13),
         {},
         "[walk(774.5, run: false), face(right: true), jump(1050, 400), seekTreat]"},
        {"379.9 beyond the underside: leap",
         near,
         h,
         at,
         1154.4,
         400,
         top(13),
         {},
         "[walk(774.5, run: false), face(right: true), jump(1154.4, 400), seekTreat]"},
        {"380 beyond: drop",
         near,
         h,
         at,
         1154.5,
         400,
         top(13),
         {},
         "[walk(774.5, run: false), letGo, seekTreat]"},
        {"149.9 above the pet: leap",
         under({1000, 362.9, 300, 100}),
         h,
         at,
         1050,
         462.9,
         top(13),
         {},
         "[walk(774.5, run: false), face(right: true), jump(1050, 462.9), seekTreat]"},
        {"150 above: drop",
         under({1000, 363, 300, 100}),
         h,
         at,
         1050,
         463,
         top(13),
         {},
         "[walk(774.5, run: false), letGo, seekTreat]"},
    });
}

} // namespace
} // namespace px::test
