/*
 * Exercises how a pet works through its plan: runPlan takes steps from the front of plan into
 * current, interrupt replaces the plan, and leaveStep ends the running step early. Tests put a pet
 * down, assign its plan by hand, then advance either that one pet by runPlan or the whole scene by
 * run. Results are read from the pet, its window, and the notes, clouds and claws in the roster.
 * The item counters and notes pile up within a test, so loops compare them with a count taken
 * beforehand or clear them first.
 */
#include "PetFixture.h"

#include "app/pet/Meeting.h"

#include <cmath>

namespace px::test {
namespace {

using namespace step;

struct Plans : PetFixture {
    // A pet on the floor at x with no step running.
    Cat& idleAt(double x, std::string name = "Mia") {
        // standing() leaves a step running. It has to go, or the plan a test assigns would wait
        // behind it instead of starting on the first runPlan.
        Cat& c = standing(Support::floor(), {x, 0}, name);
        c.current.reset();
        return c;
    }
    static std::string now(const Cat& c) { return c.current ? step::toString(*c.current) : "none"; }
    // Counts lines, not occurrences: a note that holds the text twice adds one. Notes from earlier
    // in the same test are included.
    int notesWith(std::string_view text) const {
        int n = 0;
        for (const auto& line : roster.notes)
            n += line.find(text) != std::string::npos;
        return n;
    }
};

// ---------------------------------------------------------------- interrupting

TEST_F(Plans, InterruptRules) {
    // The window spans y 100 to 400. A pet hanging under it sits 29 points below its bottom edge,
    // hence the y of 71 used for the hanging case.
    show({win(3, {600, 100, 300, 300})});
    enum class State { floor, hanging, leaving, carrying, inBox, usingProp, behind, asleep };
    // currentKept says whether the step running before the call survives it. giftDropped and
    // propFreed describe what interrupt does at once, not what the new plan will do when it runs.
    struct Case {
        const char* what;
        State state;
        Plan with;
        const char* plan;
        bool currentKept;
        bool giftDropped;
        bool propFreed;
    };
    // A step goes in front of the given plan only when the plan lacks its own: OutOfBox for a pet
    // in the box, Z for a hidden one. They differ on an empty plan: the boxed pet gets nothing,
    // the hidden one still gets z(front). A leaving pet keeps its old plan and step unless the new
    // plan contains GoOut.
    const Case cases[] = {
        {"on the floor the running step goes", State::floor, {Hearts{}}, "[hearts]", false, false, false},
        {"hanging it runs on",
         State::hanging,
         {Pose{AnimKind::idle, 2}},
         "[pose(idle, 2)]",
         true,
         false,
         false},
        {"leaving refuses a plan that stays", State::leaving, {Hearts{}}, "[goOut]", true, false, false},
        {"leaving takes a plan that goes out",
         State::leaving,
         {Hearts{}, GoOut{}},
         "[hearts, goOut]",
         false,
         false,
         false},
        {"a carried gift is dropped",
         State::carrying,
         {Pose{AnimKind::idle, 2}},
         "[pose(idle, 2)]",
         false,
         true,
         false},
        {"unless the plan drops it", State::carrying, {DropGift{}}, "[dropGift]", false, false, false},
        {"out of the box first",
         State::inBox,
         {Pose{AnimKind::idle, 2}},
         "[outOfBox, pose(idle, 2)]",
         false,
         false,
         false},
        {"once only", State::inBox, {OutOfBox{}, Hearts{}}, "[outOfBox, hearts]", false, false, false},
        {"an empty plan stays empty", State::inBox, {}, "[]", false, false, false},
        {"a claimed prop is freed",
         State::usingProp,
         {Pose{AnimKind::idle, 2}},
         "[pose(idle, 2)]",
         false,
         false,
         true},
        {"hiding comes to the front",
         State::behind,
         {Pose{AnimKind::idle, 2}},
         "[z(front), pose(idle, 2)]",
         false,
         false,
         false},
        {"unless the plan places the pet",
         State::behind,
         {Z{ZMode::on(3)}, Hearts{}},
         "[z(on(3)), hearts]",
         false,
         false,
         false},
        {"also with nothing else to do", State::behind, {}, "[z(front)]", false, false, false},
        {"a dropped sleep has no waking up", State::asleep, {Hearts{}}, "[hearts]", false, false, false},
    };
    for (const auto& c : cases) {
        // The step that standing() leaves running stays in place here, since the hanging and
        // leaving rows check that it is kept.
        Cat& pet = c.state == State::hanging ? standing(Support::hang(3), {700, 71})
                                             : standing(Support::floor(), {300, 0});
        switch (c.state) {
        case State::leaving:
            pet.leavingSince = 0;
            pet.plan = {GoOut{}};
            break;
        case State::carrying:
            pet.carrying = true;
            items.carried = GiftKind::daisy;
            break;
        case State::inBox:
            pet.inBox = true;
            break;
        case State::usingProp:
            pet.usingProp = PropKind::bowl;
            pet.propWorked = true;
            break;
        case State::behind:
            pet.zMode = ZMode::behind(3);
            break;
        case State::asleep:
            pet.current = Pose{AnimKind::sleep, 100};
            break;
        default:
            break;
        }
        // Both counters run on across the rows, so only a rise during this call counts.
        int drops = items.giftDrops, releases = items.propReleases;
        pet.interrupt(c.with);
        EXPECT_EQ(step::toString(pet.plan), c.plan) << c.what;
        EXPECT_EQ(pet.current.has_value(), c.currentKept) << c.what;
        EXPECT_EQ(items.giftDrops > drops, c.giftDropped) << c.what;
        // Only the DropGift row still carries afterwards: the plan will put the gift down when
        // that step runs, so interrupt leaves it alone.
        EXPECT_EQ(pet.carrying, c.state == State::carrying && !c.giftDropped) << c.what;
        EXPECT_EQ(items.propReleases > releases, c.propFreed) << c.what;
        // Checked for all rows, so a claim must not outlive the call even where no prop was in
        // use.
        EXPECT_FALSE(pet.usingProp) << c.what;
        EXPECT_FALSE(pet.propWorked) << c.what;
    }
    // Two rows carry a daisy, but only one has it dropped by interrupt, so one note is expected.
    EXPECT_EQ(notesWith("gift daisy"), 1);
}

// ---------------------------------------------------------------- starting steps

TEST_F(Plans, AtMostSixStartsAFrameAndOneWhileHanging) {
    Cat& c = idleAt(300);
    // Nine steps in all. The first frame starts six faces, which end at once, leaving two faces
    // and the pose. The second frame starts those three, within the limit.
    c.plan = Plan(8, Face{false});
    c.plan.push_back(Pose{AnimKind::loaf, 5});
    c.runPlan(0.1);
    EXPECT_EQ(Plans::now(c), "none");
    EXPECT_EQ(step::toString(c.plan), "[face(right: false), face(right: false), pose(loaf, 5)]");
    c.runPlan(0.1);
    EXPECT_EQ(Plans::now(c), "pose(loaf, 5)");
    EXPECT_DOUBLE_EQ(c.stepTime, 0.1); // a step started this frame runs this frame
    EXPECT_TRUE(c.plan.empty());

    Cat& hanging = standing(Support::hang(1), {300, 400}, "Tom");
    hanging.current.reset();
    // With one start a frame, the three steps need three frames: the first uses up Face{true}, the
    // second Face{false}, and the third starts the pose.
    hanging.plan = {Face{true}, Face{false}, Pose{AnimKind::hang, 5}};
    hanging.runPlan(0.1);
    EXPECT_EQ(step::toString(hanging.plan), "[face(right: false), pose(hang, 5)]");
    hanging.runPlan(0.1);
    hanging.runPlan(0.1);
    EXPECT_EQ(Plans::now(hanging), "pose(hang, 5)");
    EXPECT_DOUBLE_EQ(hanging.stepTime, 0); // first run on the frame after its start
}

// A pet about to rest must not settle on top of another, so the walk's target is shifted as it
// starts. A walk that merely leads on to something else keeps its exact target.
TEST_F(Plans, AWalkThatEndsInARestKeepsItsDistance) {
    Cat& other = standing(Support::floor(), {500, 0}, "Tom");
    (void)other;
    struct Case {
        Plan plan;
        double target;
    };
    // 500 + 16.12 = 516.12, which is 0.62 of the 26 point body length away from Tom, on his far
    // side as seen from the start at 300.
    const double spaced = 500 + 26 * 0.62;
    // What follows the walk decides. Face is looked past: with a Pose behind it the target is
    // spaced, with a Climb behind it the target stays 500. A walk that ends the plan counts as
    // leading to a rest.
    const Case cases[] = {
        {{Walk{500}}, spaced},
        {{Walk{500}, Face{true}, FaceMouse{}, Pose{AnimKind::idle, 1}}, spaced},
        {{Walk{500}, Z{ZMode::front()}, Hearts{}, Once{AnimKind::stretch}}, spaced},
        {{Walk{500}, Meet{std::make_shared<Meeting>()}}, spaced},
        {{Walk{500}, Walk{700}}, 500},
        {{Walk{500}, Face{true}, Climb{3, WallSide::left}}, 500},
        {{Walk{500}, Eat{1}}, 500},
    };
    for (const auto& c : cases) {
        Cat& pet = idleAt(300);
        pet.plan = c.plan;
        // A frame of zero length starts the walk without moving the pet, so the target can be read
        // from the step itself.
        pet.runPlan(0);
        ASSERT_TRUE(step::is<Walk>(pet.current)) << step::toString(c.plan);
        EXPECT_NEAR(std::get<Walk>(*pet.current).x, c.target, 1e-9) << step::toString(c.plan);
        // Take the walker off again, so that in the next round Tom is once more the only pet to
        // keep a distance from.
        roster.cats.pop_back();
    }
}

// Covers both ways a climb can fail, a missing window and too great a distance, and the nearest
// passing distance beside them.
TEST_F(Plans, AClimbThatCannotStartDropsThePlanAndThePetDecidesAtOnce) {
    show({win(3, {600, 100, 300, 300})});
    struct Case {
        const char* what;
        std::uint32_t window;
        double x;
        bool climbs;
    };
    // The wall point lies 13 left of the window, at 587. Starting at 561 is exactly 26 away and
    // fails; 561.1 is 25.9 away and works, so the limit itself is excluded. The first row is only
    // 17 away, so nothing but the unknown window id can stop it.
    const Case cases[] = {
        {"window gone", 9, 570, false},
        {"a body length from the wall point", 3, 600 - 13 - 26, false},
        {"just within it", 3, 600 - 13 - 25.9, true},
    };
    for (const auto& c : cases) {
        Cat& pet = idleAt(c.x);
        // The pose behind the climb shows what becomes of the rest of the plan: kept after a
        // climb, dropped after a failure.
        pet.plan = {Climb{c.window, WallSide::left}, Pose{AnimKind::loaf, 9}};
        // The check below reads the last note, which must come from this round.
        roster.notes.clear();
        random.lenient = true; // whatever it decides
        pet.runPlan(0.1);
        random.lenient = false;
        if (c.climbs) {
            // The climb takes hold in the frame it starts, and the pose waits for the next one, so
            // no step is running in between.
            EXPECT_EQ(pet.support, Support::wall(3, WallSide::left)) << c.what;
            EXPECT_EQ(pet.pos, (Point{600, 14})) << c.what;
            EXPECT_TRUE(pet.facingRight) << c.what; // toward the window it clings to
            EXPECT_EQ(Plans::now(pet), "none") << c.what;
            EXPECT_EQ(step::toString(pet.plan), "[pose(loaf, 9)]") << c.what;
        } else {
            EXPECT_EQ(pet.support, Support::floor()) << c.what;
            ASSERT_FALSE(roster.notes.empty()) << c.what;
            // The new decision falls within the same runPlan call, so the pet does not spend a
            // frame without a step.
            ASSERT_TRUE(pet.current) << c.what;
            EXPECT_TRUE(
                roster.notes.back().starts_with("Mia low does " + std::string(step::name(*pet.current))))
                << c.what << ": " << roster.notes.back();
        }
    }
}

TEST_F(Plans, StepsWhoseItemIsMissingEndAsIfItWereGone) {
    struct Case {
        Step first;
        const char* current; // after two frames
        const char* plan;
    };
    // How to read a row: loaf as the current step means the first step ended and the plan went on;
    // loaf still in the plan means something runs before it; no loaf at all means the step
    // replaced the plan, as WaitFountain and ChaseLaser do.
    const Case cases[] = {
        {Eat{4}, "pose(loaf, 7)", "[]"}, // looks for treats; none
        // looks for the bowl; there is none, so it miaows and waits
        {UseProp{PropKind::bowl}, "once(meow)", "[pose(idle, 2.25), pose(loaf, 7)]"},
        {WaitFountain{30}, "once(stretch)", "[seekProp(fountain)]"},
        {ChaseYarn{20}, "pose(loaf, 7)", "[]"},
        {IntoBox{}, "pose(loaf, 7)", "[]"},
        {OutOfBox{}, "pose(loaf, 7)", "[]"},
        // with the laser off the chase ends in a look round and grooming
        {ChaseLaser{}, "pose(lookAround, 2.25)", "[pose(groom, 3)]"},
        {Fetch{}, "pose(loaf, 7)", "[]"},
        {Heel{5}, "heel(5)", "[pose(loaf, 7)]"},             // heeling needs nothing but the pointer
        {WaitAtFlap{5}, "waitAtFlap(5)", "[pose(loaf, 7)]"}, // a dog waits its time, flap or not
        {PushCup{}, "pose(loaf, 7)", "[]"},
        {SeekBox{}, "pose(loaf, 7)", "[]"},
        {GoOut{}, "throughFlap", "[pose(loaf, 7)]"}, // without a flap it fades out where it is
    };
    random.lenient = true;
    for (const auto& c : cases) {
        Cat& pet = idleAt(300);
        pet.thirst = 0.5;
        // A leftover lift with no box around. OutOfBox has to bring it back to 0 even though there
        // is nothing to hop out of.
        pet.boxLift = 2;
        pet.plan = {c.first, Pose{AnimKind::loaf, 7}};
        pet.runPlan(1.0 / 30);
        pet.runPlan(1.0 / 30);
        EXPECT_EQ(Plans::now(pet), c.current) << step::toString(c.first);
        EXPECT_EQ(step::toString(pet.plan), c.plan) << step::toString(c.first);
        EXPECT_FALSE(pet.inBox);
        if (step::is<OutOfBox>(c.first)) {
            EXPECT_EQ(pet.boxLift, 0);
        }
    }
}

// ---------------------------------------------------------------- leaving steps unfinished

TEST_F(Plans, ABrawlWhoseWindowClosesLeavesBothPetsVisibleAndClickable) {
    random.lenient = true;
    show({win(1, {200, 100, 600, 300})}); // top at 400
    Cat& a = standing(Support::platform(1), {400, 400}, "Mia");
    Cat& b = standing(Support::platform(1), {450, 400}, "Tom");
    // Both pets share one Meeting, which is how their two Brawl steps come to produce a single
    // cloud, at its center.
    auto m = std::make_shared<Meeting>();
    m->center = {425, 400};
    for (Cat* c : {&a, &b}) {
        c->current.reset();
        c->plan = {Brawl{m}, Pose{AnimKind::groom, 3}};
    }
    run(0.5);
    ASSERT_EQ(roster.clouds.size(), 1u); // one cloud for the two of them
    EXPECT_EQ(roster.clouds[0].center, (Point{425, 400}));
    EXPECT_EQ(roster.clouds[0].seconds, 2.6);
    for (Cat* c : {&a, &b}) {
        EXPECT_TRUE(c->inBrawl);
        EXPECT_EQ(c->window()->alpha(), 0);
        EXPECT_TRUE(c->window()->ignoresMouse());
    }
    EXPECT_EQ(m->arrived.size(), 2u);

    // Only 2.0 seconds have passed by the end of the next run, less than the 2.6 of the brawl. The
    // pets are therefore shown again because they lost their footing, not because the time was up.
    show({});
    run(1.5);
    for (Cat* c : {&a, &b}) {
        EXPECT_EQ(c->support, Support::floor());
        EXPECT_FALSE(c->inBrawl);
        EXPECT_EQ(c->window()->alpha(), 1);
        EXPECT_FALSE(c->window()->ignoresMouse());
        EXPECT_FALSE(step::is<Brawl>(c->current));
    }
}

TEST_F(Plans, ABrawlEndsWithABangAfterItsTime) {
    random.lenient = true;
    Cat& a = idleAt(400);
    auto m = std::make_shared<Meeting>();
    a.plan = {Brawl{m}, Pose{AnimKind::groom, 3}};
    // 2.5 seconds is just short of the brawl's 2.6, and the 0.2 that follow take it to 2.7, just
    // past the end.
    run(2.5);
    EXPECT_TRUE(a.inBrawl);
    run(0.2);
    EXPECT_FALSE(a.inBrawl);
    EXPECT_EQ(a.window()->alpha(), 1);
    EXPECT_TRUE(step::isPose(a.current, {AnimKind::groom}));
    EXPECT_TRUE(std::any_of(a.particles.begin(), a.particles.end(),
                            [](const Particle& p) { return p.glyph == Glyph::bang; }));
}

TEST_F(Plans, AFadeInInterruptedShowsThePetAtOnce) {
    random.lenient = true;
    Cat& c = idleAt(300);
    c.plan = {FadeIn{}};
    run(0.2);
    // Half visible after 0.2 seconds. The pet also drifts while it fades, by 0.2 * 50 / 3, about
    // 3.3 points.
    EXPECT_NEAR(c.window()->alpha(), 0.5, 0.05);
    EXPECT_NEAR(c.pos.x, 300 + 0.2 * 50 / 3, 0.5);
    c.interrupt({Pose{AnimKind::idle, 1}});
    EXPECT_EQ(c.window()->alpha(), 1);
    // Run on a little, to see that nothing of the dropped fade sets the alpha again.
    run(0.1);
    EXPECT_EQ(c.window()->alpha(), 1);
    EXPECT_FALSE(c.window()->ignoresMouse());
}

TEST_F(Plans, APickUpDuringAFlapPassShowsThePetAgain) {
    random.lenient = true;
    items.flapState = PetItems::Flap{700, 0, 1, 0, 1.2, 0.3};
    Cat& c = idleAt(600);
    // Turned away from the flap at 700 first, so that the turn towards it can be seen.
    c.facingRight = false;
    c.plan = {ThroughFlap{}};
    run(0.2);
    EXPECT_TRUE(c.facingRight); // toward the flap
    EXPECT_EQ(items.swings, (std::vector<double>{1.2}));
    // The fade is linear over 0.45 seconds: 1 - 0.2 / 0.45 is about 0.56, so the pet is caught
    // half hidden.
    EXPECT_NEAR(c.window()->alpha(), 1 - 0.2 / 0.45, 0.05);

    // The hand takes the pet: its plan goes and so does the running step.
    c.plan.clear();
    // Clearing the plan does not touch the running step. leaveStep is what restores the window,
    // and it does so at once, with no frame run in between.
    c.leaveStep();
    c.support = Support::held();
    EXPECT_EQ(c.window()->alpha(), 1);
    c.support = Support::air();
    run(1);
    EXPECT_EQ(c.support, Support::floor());
    EXPECT_EQ(c.window()->alpha(), 1);
    EXPECT_FALSE(c.window()->ignoresMouse());

    // A flap that already swings is not opened again.
    items.flapState->swing = 0.5;
    Cat& d = idleAt(650, "Tom");
    d.plan = {ThroughFlap{}};
    d.runPlan(0);
    // The last swing is 0.9 here, against the 1.2 recorded for the first pass.
    EXPECT_EQ(items.swings.back(), 1.2 - 0.3);
}

// ---------------------------------------------------------------- journeys

TEST_F(Plans, RetriesGiveUpWithinTheirLimit) {
    random.lenient = true; // what the pets decide after giving up does not matter here
    // A journey counted in its retry steps stops at the limit.
    for (int attempt : {Cat::maxAttempts - 1, Cat::maxAttempts}) {
        Cat& c = idleAt(300);
        int before = notesWith("gives up");
        // The attempt count travels inside the Tour step, so both sides of the limit can be set
        // directly: one below it goes on, at the limit it gives up.
        c.plan = {Tour{1, 500, attempt}};
        c.runPlan(0);
        EXPECT_EQ(notesWith("gives up") - before, attempt >= Cat::maxAttempts ? 1 : 0) << attempt;
    }
    // One that keeps finding the pet where the last leg left it stops as well.
    Cat& c = idleAt(300, "Tom");
    // Zero-length frames keep the pet on the spot, so each SeekTreat finds it where the last one
    // left it.
    c.plan = Plan(20, SeekTreat{});
    int before = notesWith("Tom gives up");
    int retries = 0;
    while (notesWith("Tom gives up") == before && !c.plan.empty()) {
        std::size_t left = c.plan.size();
        c.runPlan(0);
        // If deciding anew makes the plan longer, the unsigned difference wraps and the cast turns
        // it into a negative number.
        retries += int(left - c.plan.size());
    }
    // One frame can start up to six steps, and the loop looks for the note only between frames, so
    // the count may overshoot by that much.
    EXPECT_LE(retries, Cat::maxAttempts + 6);
    EXPECT_GT(retries, Cat::maxAttempts - 1);
}

TEST_F(Plans, ATourToASpotNoLegCanReachEndsWithinItsLimit) {
    random.lenient = true;
    // Without climbing, jumping is the way up, which makes take-offs a measure of the attempts.
    settings.set(&SettingsValues::allowClimbing, false);
    // The goal lies on window 1's top where window 2 in front covers it: a jump there never holds.
    show({win(2, {500, 150, 100, 200}), win(1, {400, 100, 300, 100})});
    Cat& c = idleAt(300);
    c.plan = {Tour{1, 550, 0}};
    int takeOffs = 0;
    bool flying = false;
    // 3600 frames of a thirtieth of a second, two minutes in all.
    for (int i = 0; i < 30 * 120; ++i) {
        run(1.0 / 30);
        bool air = c.support.kind == Support::Kind::air;
        // Counts only the change from ground to air, so a flight lasting many frames is one
        // take-off.
        takeOffs += air && !flying;
        flying = air;
    }
    // At least two shows that the pet tried again after the first miss; the upper bound shows that
    // it stopped.
    EXPECT_GE(takeOffs, 2);
    EXPECT_LE(takeOffs, Cat::maxAttempts);
    EXPECT_FALSE(std::any_of(c.plan.begin(), c.plan.end(), [](const Step& s) { return step::is<Tour>(s); }));
    EXPECT_NE(c.support, Support::platform(1));
}

TEST_F(Plans, ASlideLeavesClawMarksFromThePawsDown) {
    random.lenient = true;
    show({win(1, {200, 100, 600, 300})});
    Cat& c = standing(Support::platform(1), {400, 400});
    c.current.reset();
    c.plan = {Slide{1}};
    // Starting the slide already moves the pet below the edge and opens the claw mark, before any
    // time passes.
    c.runPlan(0);
    double paws = c.pawHeight();
    EXPECT_EQ(c.support, Support::slide(1));
    ASSERT_EQ(roster.claws.size(), 1u);
    EXPECT_EQ(roster.claws[0].x, 400);
    EXPECT_DOUBLE_EQ(roster.claws[0].top, 400 - 4 - 1);
    // The paws are 4 below the top, at 396, and the pet's own position is lower by the paw height.
    // The mark starts 1 below the paws, at 395.
    EXPECT_DOUBLE_EQ(c.pos.y, 400 - 4 - paws);
    run(12);
    EXPECT_NE(c.support, Support::slide(1));
    EXPECT_TRUE(roster.claws[0].left);
    // The bottom is optional and must be filled in once the slide is over. Below 300 means a mark
    // more than 95 points long.
    ASSERT_TRUE(roster.claws[0].bottom);
    EXPECT_LT(*roster.claws[0].bottom, 300);

    // On another window's top there is nothing to slide down.
    Cat& d = standing(Support::floor(), {400, 0}, "Tom");
    d.current.reset();
    // Tom is on the floor beneath window 1, not on its top, so the slide ends as it starts and the
    // loaf begins in the same frame.
    d.plan = {Slide{1}, Pose{AnimKind::loaf, 2}};
    d.runPlan(0);
    EXPECT_EQ(d.support, Support::floor());
    EXPECT_EQ(Plans::now(d), "pose(loaf, 2)");
}

TEST_F(Plans, IntoTheBoxAndOutAgain) {
    random.lenient = true;
    // A box 40 wide with its middle at 335, so its right side is at 355.
    items.toys[ToyKind::box] = PetItems::Toy{{{335, 0}, Support::floor()}, 0, 0, 40};
    Cat& c = idleAt(300);
    c.plan = {IntoBox{}, Pose{AnimKind::loaf, 1}, OutOfBox{}};
    c.runPlan(0.1);
    // The pet counts as in the box from the frame the step starts, while the hop itself is still
    // running.
    EXPECT_TRUE(c.inBox);
    EXPECT_EQ(items.inBox.size(), 1u);
    EXPECT_TRUE(step::is<IntoBox>(c.current));
    run(0.5);
    EXPECT_DOUBLE_EQ(c.pos.x, 335); // alone in the box: its middle
    EXPECT_DOUBLE_EQ(c.boxLift, 3);
    random.lenient = false;
    // Scripted instead of lenient, because the landing spot checked below depends on the side
    // chosen.
    random.script({0.2}); // the coin: out on the right
    c.runPlan(1);         // the loaf ends
    c.runPlan(0);         // the hop out starts
    ASSERT_TRUE(step::is<OutOfBox>(c.current));
    c.runPlan(0.42);
    // Right of the middle by half the box and 0.45 of a body length: 335 + 20 + 11.7 = 366.7.
    EXPECT_DOUBLE_EQ(c.pos.x, 335 + 20 + 26 * 0.45);
    EXPECT_FALSE(c.inBox);
    EXPECT_TRUE(items.inBox.empty());
    EXPECT_EQ(c.boxLift, 0);
}

} // namespace
} // namespace px::test
