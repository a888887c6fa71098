/*
 * Checks how a pet is placed, spawned, flies, lands, rides windows, keeps its distance and grows
 * its needs, mostly against numbers worked out by hand. A test sets a pet's public fields
 * directly, such as support, pos, anim and current, then calls one method or lets time pass, and
 * reads the fields back. run() refreshes the world and moves the fixture's pets, so a changed
 * window list takes effect on them there; a pet built by hand on its own PetContext is moved with
 * tick() instead. Making a pet uses three random draws, so these must be scripted before it, and
 * draws of the tested call after it.
 */
#include "PetFixture.h"

#include "app/pet/Step.h"

#include <cmath>

namespace px::test {
namespace {

struct Pets : PetFixture {};

// ---------------------------------------------------------------- the pet object

class LitterItems final : public PetItems {
  public:
    // The one thing this source of items answers itself; the rest is left to the defaults of
    // PetItems. With 20 the lift while digging is 0.35 × 20 = 7.
    std::optional<double> litterHeight() const override { return 20; }
};

TEST_F(Pets, WindowIsPlacedByTheSupportWithLiftJitterAndRounding) {
    settings.set(&SettingsValues::scale, 2.0);
    LitterItems litter;
    // The fixture's own context holds TestItems, so the pets here are built on a second context
    // that differs from it only in the items.
    PetContext withLitter{*world, settings, random, overlays, roster, monitors, stores, litter};
    struct Case {
        const char* what;
        Support support;
        AnimKind anim;
        std::optional<PropKind> prop;
        Point jitter;
        double boxLift;
        Point origin; // expected, for pos (100.4, 50)
    };
    // At scale 2 the window is 64 wide and centred on the pet: 100.4 - 32 = 68.4, rounded to 68,
    // and 50 - 2 = 48. A wall shifts it by 30 to the side and 30 down. Rounding comes after the
    // jitter: 68.4 + 1.2 = 69.6 gives 70, and 48 - 0.6 = 47.4 gives 47. The digging row ends at 55
    // and not at 62, so boxLift and the litter's lift are not added together.
    const Case cases[] = {
        {"standing", Support::floor(), AnimKind::idle, {}, {}, 0, {68, 48}},
        {"on a window's right side", Support::wall(1, WallSide::right), AnimKind::climb, {}, {}, 0, {98, 18}},
        {"on a window's left side", Support::wall(1, WallSide::left), AnimKind::climb, {}, {}, 0, {38, 18}},
        {"in the box", Support::floor(), AnimKind::idle, {}, {}, 7, {68, 55}},
        {"digging in the litter box", Support::floor(), AnimKind::dig, PropKind::litter, {}, 7, {68, 55}},
        {"eating from the litter box", Support::floor(), AnimKind::eat, PropKind::litter, {}, 7, {68, 55}},
        {"shaken", Support::floor(), AnimKind::idle, {}, {1.2, -0.6}, 0, {70, 47}},
    };
    for (const auto& c : cases) {
        // The three draws of the constructor. They must be listed anew for each pet, because the
        // source fails the test on a draw it has no value for.
        random.script({0.2, 0.5, 0});
        Cat pet(withLitter, PetId{99}, profile("Mia"), tinySprites());
        pet.pos = {100.4, 50};
        pet.support = c.support;
        pet.anim = c.anim;
        pet.usingProp = c.prop;
        pet.jitter = c.jitter;
        pet.boxLift = c.boxLift;
        pet.place();
        Rect f = pet.window().frame();
        EXPECT_EQ((Point{f.x, f.y}), c.origin) << c.what;
        EXPECT_EQ((Size{f.width, f.height}), (Size{64, 88})) << c.what;
    }
    // digging lifts by 0.35 of the box only while the litter box is in use
    random.script({0.2, 0.5, 0});
    // Here boxLift is left alone, so the 7 points can only come from the litter's height, and
    // squatting has to count as digging.
    Cat digger(withLitter, PetId{98}, profile("Mia"), tinySprites());
    digger.pos = {100, 50};
    digger.usingProp = PropKind::litter;
    digger.anim = AnimKind::squat;
    digger.place();
    EXPECT_EQ(digger.window().frame().y, 55); // 50 - 2 + 7

    // On the screen's bottom edge the paws' row stays on the screen, also while shaken; a pet in
    // the air there may reach below it.
    struct Bottom {
        const char* what;
        Support support;
        Point jitter;
        double y;
    };
    // Without the limit the window would be at 0 - 2 = -2, and at -3.5 when shaken. On the floor
    // both are held at 0; in the air the -2 remains.
    for (const auto& b : {Bottom{"standing on the bottom edge", Support::floor(), {}, 0},
                          Bottom{"shaken on the bottom edge", Support::floor(), {0, -1.5}, 0},
                          Bottom{"falling past the bottom edge", Support::air(), {}, -2}}) {
        random.script({0.2, 0.5, 0});
        Cat pet(withLitter, PetId{97}, profile("Mia"), tinySprites());
        pet.pos = {100, 0};
        pet.support = b.support;
        pet.jitter = b.jitter;
        pet.place();
        EXPECT_EQ(pet.window().frame().y, b.y) << b.what;
    }
}

// place() sets the window's frame, and flush() is what sends it. lastSent() tells about the latest
// flush alone, so the second one reports 0 moves when the frame came out the same.
TEST_F(Pets, PlacingTwiceWithoutMovingSendsOneMove) {
    Cat& c = add();
    c.pos = {300, 0};
    c.place();
    // The newest window belongs to the pet just added. Taking it this way works only as long as no
    // other pet is made in between.
    auto& w = *overlays.windows().back();
    w.orderFront();
    overlays.flush();
    EXPECT_EQ(w.lastSent().moves, 1);
    c.place();
    overlays.flush();
    EXPECT_EQ(w.lastSent().moves, 0);
}

TEST_F(Pets, TailMoodFollowsTheFirstRuleThatApplies) {
    struct Case {
        const char* what;
        AnimKind anim;
        std::function<void(Cat&)> set;
        TailMood mood;
    };
    // Rows with two moods at once fix which one wins: fright over happiness, the chase over
    // happiness, annoyance over purring. The sitting row shows that even fright gives no tail mood
    // when the pet is not on its feet.
    const Case cases[] = {
        {"sitting", AnimKind::idle, [](Cat& c) { c.scaredUntil = 100; }, TailMood::none},
        {"scared and happy", AnimKind::run, [](Cat& c) { c.scaredUntil = 100, c.happyUntil = 100; },
         TailMood::puffed},
        {"brawling", AnimKind::walk, [](Cat& c) { c.inBrawl = true; }, TailMood::puffed},
        {"chasing the pointer", AnimKind::run,
         [](Cat& c) {
             c.current = step::ChaseMouse{3};
             c.happyUntil = 100;
         },
         TailMood::swish},
        {"annoyed", AnimKind::walk,
         [](Cat& c) {
             c.annoyedUntil = 100;
             c.purrUntil = 100;
         },
         TailMood::swish},
        {"early jealousy", AnimKind::walk, [](Cat& c) { c.jealousUntil = 140; }, TailMood::swish},
        {"late jealousy", AnimKind::walk, [](Cat& c) { c.jealousUntil = 139; }, TailMood::none},
        {"jealousy just past its first part", AnimKind::walk, [](Cat& c) { c.jealousUntil = 138; },
         TailMood::none},
        {"purring", AnimKind::run, [](Cat& c) { c.purrUntil = 100; }, TailMood::up},
        {"fond and walking", AnimKind::walk, [](Cat& c) { c.affection = 0.71; }, TailMood::up},
        {"fond but running", AnimKind::run, [](Cat& c) { c.affection = 0.9; }, TailMood::none},
    };
    for (const auto& c : cases) {
        Cat& pet = add();
        // At clock 99 a mood lasting until 100 is still on. Jealousy until 140 has 41 s left and
        // swishes, while 139 leaves 40 s and no longer does, so more than 40 s must remain.
        pet.clock = 99;
        pet.anim = c.anim;
        c.set(pet);
        EXPECT_EQ(pet.tailMood(), c.mood) << c.what;
    }
}

TEST_F(Pets, IsStillOnlyWhileRestingOutOfThePointersWay) {
    struct Case {
        const char* what;
        std::function<void(Cat&)> set;
        bool still;
    };
    // Each row changes one thing about a pet that sleeps on the floor, so a wrong answer points at
    // a single condition. The first row is the unchanged pet.
    const Case cases[] = {
        {"sleeping on the floor", [](Cat&) {}, true},
        {"eating", [](Cat& c) { c.current = step::Eat{3}; }, true},
        {"no step", [](Cat& c) { c.current.reset(); }, false},
        {"walking",
         [](Cat& c) {
             c.current = step::Walk{10, false};
         },
         false},
        {"a stretch", [](Cat& c) { c.current = step::Once{AnimKind::stretch}; }, false},
        {"a crouch",
         [](Cat& c) {
             c.current = step::Pose{AnimKind::crouch, 1};
         },
         false},
        {"in the air", [](Cat& c) { c.support = Support::air(); }, false},
        {"hanging", [](Cat& c) { c.support = Support::hang(3); }, false},
        {"purring", [](Cat& c) { c.purrUntil = c.clock + 1; }, false},
        {"shaking",
         [](Cat& c) {
             c.jitter = {0, -1};
         },
         false},
        {"hopping",
         [](Cat& c) {
             c.hop = Cat::Hop{0, 1, 0, 1};
         },
         false},
        {"the pointer 39 points above",
         [this](Cat& c) {
             // At scale 1 the window is 44 high and starts at 1 - 1 = 0, so its top is at 44. The
             // pointer disturbs the pet at 39 points above that and no longer at 41.
             context.pointer.location = {300, 44 + 39};
         },
         false},
        {"the pointer 41 points above",
         [this](Cat& c) {
             context.pointer.location = {300, 44 + 41};
         },
         true},
    };
    for (const auto& c : cases) {
        // The context is shared by all rows, so the pointer is sent far away again before each
        // one; otherwise a row would inherit the place set by the row before.
        context.pointer.location = {2000, 2000};
        Cat& pet = standing(Support::floor(), {300, 1});
        pet.current = step::Pose{AnimKind::sleep, 100};
        // Placed before the row's change, so that the window's frame fits the pet's position when
        // the pointer's distance to it matters.
        pet.place();
        c.set(pet);
        EXPECT_EQ(pet.isStill(), c.still) << c.what;
    }
}

// The swap happens inside setAnim(), so plans can name the same animations for both species. What
// ends up in anim is the kind really shown, and sleep stands for the kinds that are not swapped.
TEST_F(Pets, DogsShowTheirOwnKindForThreeCatAnimations) {
    struct Case {
        AnimKind asked, cat, dog;
    };
    const Case cases[] = {{AnimKind::knead, AnimKind::knead, AnimKind::sniff},
                          {AnimKind::groomLeg, AnimKind::groomLeg, AnimKind::groom},
                          {AnimKind::arch, AnimKind::arch, AnimKind::stretch},
                          {AnimKind::sleep, AnimKind::sleep, AnimKind::sleep}};
    for (const auto& c : cases) {
        Cat& cat = add("Mia");
        Cat& dog = add("Bello", true);
        cat.setAnim(c.asked, false);
        dog.setAnim(c.asked, false);
        EXPECT_EQ(cat.anim, c.cat);
        EXPECT_EQ(dog.anim, c.dog);
    }
    // asking again for the running animation keeps its frame
    Cat& walker = add();
    walker.setAnim(AnimKind::walk, false);
    // Puts the animation in its middle to make a restart visible. With false, asking for the
    // running kind changes nothing; with true it starts over at frame 0.
    walker.frameIndex = 1;
    walker.frameTime = 0.05;
    walker.setAnim(AnimKind::walk, false);
    EXPECT_EQ(walker.frameIndex, 1);
    walker.setAnim(AnimKind::walk, true);
    EXPECT_EQ(walker.frameIndex, 0);
}

TEST_F(Pets, StepsPrintAsPlansAreWritten) {
    // Covers the forms of argument: numbers with and without a fraction, a flag with its name, a
    // side, a nested mode, and a step with no arguments, which prints without brackets.
    Plan p{step::Pose{AnimKind::idle, 1.5}, step::Walk{120, true}, step::Climb{7, WallSide::left},
           step::Z{ZMode::on(9)},           step::FaceMouse{},     step::SeekProp{PropKind::dogBowl}};
    EXPECT_EQ(
        step::toString(p),
        "[pose(idle, 1.5), walk(120, run: true), climb(7, left), z(on(9)), faceMouse, seekProp(dogBowl)]");
    // The index is the step's place in the list of alternatives, counted from 0. Adding or moving
    // a step ahead of these two changes the numbers and fails here.
    EXPECT_EQ(Step(step::NudgeBowl{}).index(), 45u);
    EXPECT_EQ(Step(step::Climb{}).index(), 5u);
}

// ---------------------------------------------------------------- spawning

TEST_F(Pets, SpawnDropsInAboveTheMainScreensFloor) {
    // add() uses up its own three draws at once, so the values scripted next are left for spawn():
    // the place across, the height and the sideways speed, in that order.
    Cat& c = add();
    random.script({0.5, 0.5, 0.75});
    c.spawn();
    // The middle of the range: 26 + 0.5 × 1388 = 720.
    EXPECT_DOUBLE_EQ(c.pos.x, 720);            // 26 ... 1414
    EXPECT_DOUBLE_EQ(c.pos.y, 40 + 0.5 * 280); // floor 0, 40 ... 320
    EXPECT_DOUBLE_EQ(c.vel.dx, 40);
    EXPECT_EQ(c.support, Support::air());
    // The stretch is already planned while the pet is in the air, so it is waiting for it once it
    // is down.
    EXPECT_EQ(step::toString(c.plan), "[once(stretch)]");
    EXPECT_TRUE(c.window()->isVisible());
}

TEST_F(Pets, SpawnOnATinyScreenTakesTheMiddleOfEmptyRanges) {
    // A screen 40 wide turns the range across into 26 ... 14 and the one for the height into 40
    // ... 30. Both ends have crossed, so each range gives its middle, 20 and 35, instead of a
    // draw.
    screens.list = {Screen{{0, 0, 40, 60}, {0, 0, 40, 60}, 60}};
    makeWorld();
    // Built after makeWorld(), so that it refers to the new world and not to the one with the
    // usual screen.
    PetContext tiny{*world, settings, random, overlays, roster, monitors, stores, items};
    random.script({0.2, 0.5, 0});
    Cat c(tiny, PetId{5}, profile("Mia"), tinySprites());
    random.script({0.5}); // only the sideways speed: the place is no draw at all
    c.spawn();
    EXPECT_DOUBLE_EQ(c.pos.x, 20);
    EXPECT_DOUBLE_EQ(c.pos.y, (40 + 30) / 2.0);
    // The one listed value was used. A draw for the place would have taken it first and left the
    // speed without a value, which fails the test as well.
    EXPECT_TRUE(random.values.empty());
}

TEST_F(Pets, SpawnWhileAwayStaysOutsideAndHidden) {
    // Set before spawn(), which has to take the household's absence into account: the pet is made
    // and placed, but does not show.
    roster.away = true;
    Cat& c = add();
    random.script({0.5, 0.5, 0.5});
    c.spawn();
    EXPECT_TRUE(c.isOutside);
    EXPECT_FALSE(c.window()->isVisible());
}

// ---------------------------------------------------------------- falls and landings

TEST_F(Pets, JumpsTakeTheirFlightTime) {
    struct Case {
        Point target;
        double seconds;
    };
    // The flight takes the longest of three times. Across 1000 points at 520 per second it is 1.92
    // s. A hop of 10 points would take 0.02 s and is raised to 0.42 s. Straight up by 300 it is
    // 1.3 times the 0.48 s that gravity needs for that height, about 0.62 s.
    const Case cases[] = {
        {{1300, 100}, 1000 / 520.0}, {{310, 100}, 0.42}, {{300, 400}, 1.3 * std::sqrt(600 / 2600.0)}};
    for (const auto& c : cases) {
        Cat& pet = standing(Support::floor(), {300, 100});
        pet.launch(c.target);
        // The flight's time read from the vertical motion alone: under gravity (1300 = 2600 / 2)
        // the pet comes down through the target's height at the later root of
        // 100 + vy t - 1300 t^2 = target.y.
        double vy = pet.vel.dy, rise = c.target.y - 100;
        double down = (vy + std::sqrt(vy * vy - 4 * 1300 * rise)) / (2 * 1300);
        EXPECT_NEAR(down, c.seconds, 1e-9) << c.target.x << "," << c.target.y;
        // ... and across, it covers the distance in that time (and stays put when there is none)
        EXPECT_NEAR(pet.vel.dx * c.seconds, c.target.x - 300, 1e-6) << c.target.x << "," << c.target.y;
        // A jump with a target is a leap, and during it the pet must not grab an underside it
        // passes, or it would never arrive.
        EXPECT_TRUE(pet.leaping);
        EXPECT_FALSE(pet.mayCatch);
    }
}

TEST_F(Pets, LandingCrouchesLongerAfterAHardFall) {
    struct Case {
        double speed, crouch;
    };
    // A fall counts as hard only above a speed of 1000: exactly 1000 still gives the short crouch
    // of 0.18 s, and 1200 gives 0.35 s.
    for (auto c : {Case{-1200, 0.35}, Case{-800, 0.18}, Case{-1000, 0.18}}) {
        Cat& pet = add();
        pet.vel = {30, c.speed};
        // The landing place is given by hand, its height and what is there, so no world or flight
        // is involved. Both parts of the speed must be gone afterwards, the sideways 30 too.
        pet.land({0, Support::floor()});
        EXPECT_TRUE(step::isPose(pet.current, {AnimKind::crouch}));
        EXPECT_DOUBLE_EQ(std::get<step::Pose>(*pet.current).seconds, c.crouch) << c.speed;
        EXPECT_EQ(pet.vel, (Vec{0, 0}));
    }
}

TEST_F(Pets, AFallingPetLandsOnTheWindowBelowOrTheFloor) {
    // The window reaches from 200 to 600 across, so a pet at 300 is over it and one at 900 is not.
    show({win(1, {200, 100, 400, 300})}); // top at 400
    Cat& onWindow = add("Mia");
    onWindow.pos = {300, 600};
    Cat& beside = add("Tom");
    beside.pos = {900, 600};
    random.lenient = true; // what they decide once down does not matter here
    // Long enough for both: falling 200 points takes about 0.39 s and 600 points about 0.68 s
    // under a gravity of 2600.
    run(1.5);
    EXPECT_EQ(onWindow.support, Support::platform(1));
    EXPECT_DOUBLE_EQ(onWindow.pos.y, 400);
    // The window's frame is stored on landing. It is what the pet later compares with the window's
    // new frame to move along with it.
    EXPECT_EQ(onWindow.supportFrame, (Rect{200, 100, 400, 300}));
    EXPECT_EQ(beside.support, Support::floor());
    EXPECT_DOUBLE_EQ(beside.pos.y, 0);
}

// A jump down leaves a high top with its speed already pointing down; it must not land back on
// the top it leaves while it is still over it, at any height and pet size.
TEST_F(Pets, AJumpDownReachesTheFloorFromATopOfAnyHeight) {
    random.lenient = true; // where on the floor it lands does not matter here
    std::uint32_t id = 0;
    for (double scale : {1.0, 3.0}) {
        settings.set(&SettingsValues::scale, scale);
        for (double height : {100.0, 190.0, 480.0, 700.0, 800.0}) {
            // a new window each time: one that changed its size would look like one being shrunk
            show({win(++id, {400, height - 100, 600, 100})});
            // The top ends at 1000, so the pet starts 50 points from the edge it has to clear.
            Cat& c = standing(Support::platform(id), {950, height});
            auto plan = c.jumpDownPlan();
            // An assertion that stops the test, because the plan is dereferenced right below.
            ASSERT_TRUE(plan) << "scale " << scale << ", top at " << height << ", tops "
                              << world->platforms.size();
            c.interrupt(*plan);
            bool jumped = false;
            // At most 5 s of frames, ending early on the floor. The flag keeps whether the pet was
            // in the air at some frame, so that reaching the floor counts only by way of a flight.
            for (int f = 0; f < 30 * 5 && c.support != Support::floor(); ++f) {
                run(1.0 / 30);
                jumped |= c.support == Support::air();
            }
            EXPECT_TRUE(jumped) << "scale " << scale << ", top at " << height;
            EXPECT_EQ(c.support, Support::floor()) << "scale " << scale << ", top at " << height;
            EXPECT_GT(c.pos.x, 1000) << "scale " << scale << ", top at " << height;
            // Removes this round's pet before its window is replaced, so that the next round has
            // just its own. The reference to it must not be used after this.
            roster.cats.clear();
        }
    }
}

// What the pet just left is no landing place only while it is below it and over it: a hop on the
// spot comes down on the same top, and a pet let fall where it stands goes through its top to the
// window beneath.
TEST_F(Pets, AFlightSkipsTheTopItLeftOnlyUntilItRoseAboveIt) {
    random.lenient = true;
    show({win(1, {200, 500, 600, 100}), win(2, {100, 100, 1000, 200})}); // tops at 600 and 300
    Cat& hop = standing(Support::platform(1), {500, 600}, "Mia");
    // Ten points across and no rise give the shortest flight, 0.42 s. It goes up first, so the pet
    // gets above 600 and the top it left may catch it again.
    hop.launch({510, 600});
    Cat& drop = standing(Support::platform(1), {500, 600}, "Tom");
    // This pet starts at exactly 600 and never gets above it, so its old top is skipped all the
    // way down to the one at 300.
    drop.startFalling();
    for (int f = 0; f < 45; ++f)
        run(1.0 / 30);
    EXPECT_EQ(hop.support, Support::platform(1));
    EXPECT_DOUBLE_EQ(hop.pos.y, 600);
    EXPECT_EQ(drop.support, Support::platform(2));
    EXPECT_DOUBLE_EQ(drop.pos.y, 300);
    // The record of the top that was left has done its work after landing and must be empty, or it
    // would affect the next flight.
    EXPECT_FALSE(hop.takeoff || drop.takeoff);
}

TEST_F(Pets, LetGoOnlyFromAnUndersideAndNeverCatchesTheSameOneAgain) {
    Cat& floor = standing(Support::floor(), {300, 0});
    // On the floor there is nothing to let go of, so the call must leave the pet where it is.
    floor.letGo();
    EXPECT_EQ(floor.support, Support::floor());

    settings.set(&SettingsValues::allowClimbing, true);
    show({win(1, {200, 600, 400, 200})});
    // Makes sure that the world offers this underside at all; without it the checks below would
    // pass for the wrong reason.
    ASSERT_TRUE(world->hangs.count(1));
    Cat& c = add("Tom");
    c.support = Support::hang(1);
    // A hanging pet's position is 29 points below the window's lower edge, here 571.
    c.pos = {400, 600 - 29};
    c.supportFrame = Rect{200, 600, 400, 200};
    c.letGo();
    // Two fields work together: mayCatch allows grabbing undersides during the fall, and noCatch
    // excludes the one just left by its window's number.
    EXPECT_EQ(c.noCatch, std::optional<std::uint32_t>(1));
    EXPECT_TRUE(c.mayCatch);
    EXPECT_EQ(c.anim, AnimKind::leapDown);
    // even with every crossing caught, the underside just left is not caught again
    context.environment.catchAll = true;
    run(1.0 / 30);
    EXPECT_EQ(c.support, Support::air());
    EXPECT_LT(c.pos.y, 600 - 29);
}

TEST_F(Pets, CatchingAnUndersideByChance) {
    show({win(1, {200, 500, 400, 200})}); // hang height 471
    struct Case {
        const char* what;
        double speed;
        bool climbing;
        double draw;
        bool caught;
    };
    // activity 0.5, empty plan: chance (0.75) × 0.65 = 0.4875
    const Case cases[] = {
        {"a draw below the chance", -300, true, 0.48, true},
        {"a draw above the chance", -300, true, 0.49, false},
        {"too fast", -1700, true, 0.0, false},
        {"climbing off", -300, false, 0.0, false},
    };
    for (const auto& c : cases) {
        settings.set(&SettingsValues::allowClimbing, c.climbing);
        Cat& pet = add();
        // One point above the hang height of 471. At a speed of 300 one frame covers 10 points, so
        // this single tick crosses the line, which is when a catch is decided.
        pet.pos = {400, 472};
        pet.vel = {0, c.speed};
        pet.mayCatch = true;
        pet.profile.personality.activity = 0.5;
        if (c.climbing)
            random.script({c.draw});
        // A caught pet draws once more at once, so the value has to be listed before the tick.
        if (c.caught)
            random.script({0.5}); // how long it first hangs
        pet.tick(1.0 / 30, clock.now());
        EXPECT_EQ(pet.support == Support::hang(1), c.caught) << c.what;
        // Checks the number of draws too. With climbing on, the chance is drawn even when the pet
        // is too fast, and its draw of 0 would pass any chance above 0, so only the speed stops
        // it.
        EXPECT_TRUE(random.values.empty()) << c.what;
        roster.cats.clear();
    }
}

// ---------------------------------------------------------------- riding windows

TEST_F(Pets, APetRidesItsWindowAndFallsWhenItGoes) {
    show({win(1, {200, 100, 400, 300})});
    Cat& c = standing(Support::platform(1), {300, 400});
    // The window moves by 60 across and 50 up, and the pet must move by the same amounts: 300 to
    // 360 and 400 to 450.
    show({win(1, {260, 150, 400, 300})});
    run(1.0 / 30);
    EXPECT_DOUBLE_EQ(c.pos.x, 360);
    EXPECT_DOUBLE_EQ(c.pos.y, 450);
    EXPECT_EQ(c.support, Support::platform(1));

    show({});
    run(1.0 / 30);
    EXPECT_EQ(c.support, Support::air());
    // Losing the ground also throws away what was planned, since those steps were meant for a
    // place that is gone.
    EXPECT_TRUE(c.plan.empty());
    random.lenient = true; // what it decides once down does not matter here
    run(1.0);
    EXPECT_EQ(c.support, Support::floor());
}

// A window that goes full screen, or is made taller than its screen, takes its top away: the pet
// falls from where it stood, not from the new top (nor moved along with the window's left edge).
TEST_F(Pets, APetWhoseWindowLosesItsTopFallsFromWhereItStood) {
    // The second frame reaches up to 100 + 790 = 890, above the visible limit of 875. Its left
    // edge moves from 200 to 150, so a pet that still rode along would be at 250.
    for (Rect grown : {Rect{0, 0, 1440, 900}, Rect{150, 100, 500, 790}}) {
        show({win(1, {200, 100, 400, 300})});
        Cat& c = standing(Support::platform(1), {300, 400});
        show({win(1, grown)});
        run(1.0 / 30);
        EXPECT_EQ(c.support, Support::air());
        EXPECT_DOUBLE_EQ(c.pos.x, 300);
        // One frame of falling takes the pet only a few points down, so a height between 390 and
        // 400 shows that it began at the old top.
        EXPECT_LE(c.pos.y, 400);
        EXPECT_GT(c.pos.y, 390);
        roster.cats.clear();
    }
}

TEST_F(Pets, APetBeyondTheEndOfItsWindowsTopFalls) {
    show({win(1, {200, 100, 400, 300})});
    XRange seg = *world->segment(1, 300);
    // A pet may stand a little past the end of the stretch under it. At scale 1 the limit lies
    // between 5.1 and 5.3 points, and each pet stands on one side of it.
    Cat& stays = standing(Support::platform(1), {seg.hi + 5.1, 400}, "Mia");
    Cat& falls = standing(Support::platform(1), {seg.hi + 5.3, 400}, "Tom");
    run(1.0 / 30);
    EXPECT_EQ(stays.support, Support::platform(1));
    EXPECT_EQ(falls.support, Support::air());
}

// The window list runs from front to back, so window 2 is in front of window 1. A covered pet is
// not dropped: it keeps its support and only changes its place in the window order.
TEST_F(Pets, AWindowInFrontHidesThePetUntilItMovesAway) {
    show({win(1, {200, 100, 600, 300})});
    Cat& c = standing(Support::platform(1), {300, 400});
    auto& w = *overlays.windows().back();
    // window 2 in front covers the pet's stretch of the top
    show({win(2, {250, 350, 200, 200}), win(1, {200, 100, 600, 300})});
    run(1.0 / 30);
    EXPECT_EQ(c.support, Support::platform(1));
    EXPECT_EQ(c.zMode, ZMode::on(1));
    // Behind a window in front the pet leaves its raised level 3 for level 0 and is ordered
    // relative to window 1. At the higher level it would be drawn over window 2 as well.
    EXPECT_EQ(w.level(), 0);
    ASSERT_TRUE(w.order());
    EXPECT_EQ(*w.order(), (FakeOverlayWindow::Order{true, 1}));
    EXPECT_EQ(roster.notes.back(), "Mia stays on 1 behind a window in front");
    // moved aside: the pet stands well inside a free stretch and comes out
    show({win(2, {700, 350, 100, 200}), win(1, {200, 100, 600, 300})});
    run(1.0 / 30);
    EXPECT_EQ(c.zMode, ZMode::front());
    EXPECT_EQ(w.level(), 3);
    EXPECT_EQ(roster.notes.back(), "Mia comes out on 1");
}

TEST_F(Pets, FallingFromAWindowTopBringsThePetToTheFront) {
    show({win(1, {200, 100, 600, 300})});
    Cat& c = standing(Support::platform(1), {300, 400});
    // The pet is tied to the order of window 1, which then closes. Falling has to undo the tie, as
    // there is no window left to be ordered by.
    c.setZ(ZMode::on(1));
    show({});
    run(1.0 / 30);
    EXPECT_EQ(c.zMode, ZMode::front());
    EXPECT_EQ(overlays.windows().back()->level(), 3);
}

// A pet that falls lets go of the bowl it was at, but not of what it carries: the gift in its
// mouth, the ball of a game. (It is out of its box: see the toy plans.)
TEST_F(Pets, AFallFreesThePropButNotWhatThePetCarries) {
    show({win(1, {200, 100, 600, 300})});
    Cat& c = standing(Support::platform(1), {300, 400}, "Rex");
    c.usingProp = PropKind::dogBowl;
    c.propWorked = true;
    // Both signs of carrying are set, the pet's own flag and the gift in the items, so that a drop
    // would show on either side.
    c.carrying = true;
    items.carried = GiftKind::leaf;
    // Makes the ball and gives it to the pet. TestItems records a dropped ball only if this pet
    // holds it, so without this line the empty list below would prove nothing.
    items.toys[ToyKind::ball].heldBy = c.id;
    c.fetchPhase = Cat::FetchPhase::carry;
    c.startFalling();
    EXPECT_EQ(items.propReleases, 1);
    EXPECT_FALSE(c.usingProp);
    EXPECT_FALSE(c.propWorked);
    EXPECT_EQ(items.giftDrops, 0);
    EXPECT_TRUE(c.carrying);
    EXPECT_TRUE(c.holdsBall());
    EXPECT_TRUE(items.droppedBalls.empty());
    EXPECT_EQ(c.fetchPhase, Cat::FetchPhase::carry);
}

TEST_F(Pets, AClimbingPetWhoseWindowClosesDropsBesideIt) {
    show({win(1, {200, 100, 400, 300})});
    Cat& c = standing(Support::wall(1, WallSide::right), {600, 200});
    // With no step under way the pet merely holds on to the wall, so the closing of the window
    // alone makes it fall.
    c.current.reset();
    show({});
    run(1.0 / 30);
    EXPECT_EQ(c.support, Support::air());
    // The wall was at 600, and the pet is moved out by half its body, 13 points, so that it falls
    // beside the place and not through it.
    EXPECT_NEAR(c.pos.x, 613, 1e-9);
}

TEST_F(Pets, ScreenEdgesBounceUnlessAnotherScreenGoesOn) {
    struct Case {
        const char* what;
        std::vector<Screen> screens;
        double x;
        double vx;
        double expectX;
        double expectVx;
    };
    // One frame at a speed of 300 covers 10 points. From 15 that gives 5, which is held at half a
    // body from the edge, 13, and the speed turns round at 0.35 of its size: 105. On the right,
    // 1435 is held at 1440 - 13 = 1427. With a second screen there, the pet goes on to 1435 at
    // full speed.
    const Case cases[] = {
        {"left edge", {screenAt({0, 0, 1440, 900})}, 15, -300, 13, 105},
        {"right edge", {screenAt({0, 0, 1440, 900})}, 1425, 300, 1427, -105},
        {"a screen to the right",
         {screenAt({0, 0, 1440, 900}), screenAt({1440, 0, 1440, 900})},
         1425,
         300,
         1425 + 10,
         300},
    };
    for (const auto& c : cases) {
        screens.list = c.screens;
        makeWorld();
        PetContext ctx{*world, settings, random, overlays, roster, monitors, stores, items};
        random.script({0.2, 0.5, 0});
        Cat pet(ctx, PetId{9}, profile("Mia"), tinySprites());
        pet.pos = {c.x, 500};
        pet.vel = {c.vx, 0};
        pet.tick(1.0 / 30, clock.now());
        EXPECT_NEAR(pet.pos.x, c.expectX, 1e-9) << c.what;
        EXPECT_NEAR(pet.vel.dx, c.expectVx, 1e-9) << c.what;
    }
}

TEST_F(Pets, TheDocksSideKeepsAThrownPetOutButOneFromAboveLandsOnIt) {
    bottomDock({500, 0, 400, 60});
    // The world learns of the Dock only when refreshed, and the rectangle is then read from the
    // world, so the places below follow what the pets themselves see.
    world->refresh();
    ASSERT_TRUE(world->dock);
    const Rect d = world->dock->rect;

    Cat& side = add("Mia");
    // At 900 a frame covers 30 points, which would carry the pet from 20 points before the Dock
    // into it. It is stopped half a body away and its sideways speed turned back.
    side.pos = {d.minX() - 20, 10};
    side.vel = {900, 0};
    side.tick(1.0 / 30, clock.now());
    EXPECT_DOUBLE_EQ(side.pos.x, d.minX() - 13);
    EXPECT_LT(side.vel.dx, 0);

    // Dropping just beside it, its body a pixel or two over the edge: down to the floor beside it.
    for (double over : {0.5, 1.5, 6.0, 12.5}) {
        Cat& beside = add("Ida");
        // The pet's middle stays left of the Dock in all four cases; only its body reaches over,
        // by up to 12.5 of its 13 points. That is not enough to land on top, so it must be pushed
        // clear and reach the floor.
        beside.pos = {d.minX() - 13 + over, d.maxY() + 30};
        for (int i = 0; i < 60 && beside.support.kind == Support::Kind::air; ++i)
            beside.tick(1.0 / 30, clock.now());
        EXPECT_EQ(beside.support, Support::floor()) << over;
        EXPECT_LE(beside.pos.x, d.minX() - 13) << over;
    }

    Cat& above = add("Tom");
    above.pos = {d.midX(), d.maxY() + 40};
    // The loop ends with the first landing, before later frames could let the pet walk off, and is
    // limited so that a pet that never lands fails the check instead of hanging the test.
    for (int i = 0; i < 30 && above.support.kind == Support::Kind::air; ++i)
        above.tick(1.0 / 30, clock.now());
    EXPECT_EQ(above.support, Support::platform(World::dockWindowID));
    EXPECT_DOUBLE_EQ(above.pos.y, d.maxY());
}

TEST_F(Pets, AHangingPetWhoseNextStepNeedsTheGroundLetsGo) {
    show({win(1, {200, 500, 400, 200})});
    Cat& c = standing(Support::hang(1), {400, 471});
    // Eating cannot be done while hanging. The step is not lost: it goes back into the plan, so
    // the pet still eats when it is down.
    c.current = step::Eat{4};
    run(1.0 / 30);
    EXPECT_EQ(c.support, Support::air());
    EXPECT_EQ(step::toString(c.plan), "[eat(4)]");
    EXPECT_EQ(c.noCatch, std::optional<std::uint32_t>(1));
}

// ---------------------------------------------------------------- walkable range and spacing

TEST_F(Pets, WalkableRangeByWhatThePetStandsOn) {
    screens.list = {screenAt({0, 0, 1000, 800})};
    makeWorld();
    show({win(1, {100, 100, 500, 300}), win(2, {600, 100, 10, 60})});
    PetContext ctx{*world, settings, random, overlays, roster, monitors, stores, items};
    random.script({0.2, 0.5, 0});
    Cat c(ctx, PetId{1}, profile("Mia"), tinySprites());

    c.support = Support::floor();
    c.pos = {500, 0};
    // On the floor the pet keeps half its body, 13 points, from the screen's edges: 1000 - 13 =
    // 987.
    EXPECT_EQ(c.walkRange(), (XRange{13, 987}));

    c.support = Support::platform(1);
    c.pos = {300, 400};
    auto seg = *world->segment(1, 300);
    // On a window's top half of that is enough, 6.5 points, so the pet may stand with part of its
    // body over the end.
    EXPECT_EQ(c.walkRange(), (XRange{seg.lo + 6.5, seg.hi - 6.5}));

    // an underside that is gone gives the floor
    c.support = Support::hang(77);
    EXPECT_EQ(c.walkRange(), (XRange{13, 987}));

    // held on to the window's whole edge while drawn behind a window in front
    c.support = Support::platform(1);
    c.zMode = ZMode::on(1);
    // While the pet is tied to the window's order it can pass behind what covers the top, so the
    // whole edge counts and not just the visible stretch.
    auto edge = *world->edgeSegment(1);
    EXPECT_EQ(c.walkRange(), (XRange{edge.lo + 6.5, edge.hi - 6.5}));
}

TEST_F(Pets, AStretchShorterThanHalfABodyIsOnePoint) {
    settings.set(&SettingsValues::scale, 2.0);
    show({win(1, {100, 100, 500, 300})});
    // Written straight into the world, as a refresh would work the stretches out again. At scale 2
    // the margins of 13 give 213 ... 197; the ends have crossed, so the range shrinks to the
    // middle, 205.
    world->platforms[1].segments = {{200, 210}};
    Cat& c = standing(Support::platform(1), {205, 400});
    EXPECT_EQ(c.walkRange(), (XRange{205, 205}));
}

TEST_F(Pets, SameGroundNeedsTheSameStretch) {
    screens.list = {screenAt({0, 0, 1440, 900}), screenAt({1440, 0, 1440, 900})};
    makeWorld();
    show({win(2, {400, 350, 150, 200}), win(1, {100, 100, 800, 300})}); // 2 splits 1's top
    PetContext ctx{*world, settings, random, overlays, roster, monitors, stores, items};
    random.script({0.2, 0.5, 0});
    Cat c(ctx, PetId{1}, profile("Mia"), tinySprites());
    c.support = Support::platform(1);
    c.pos = {200, 400};
    // Window 2 covers the top from 400 to 550. The places 200 and 300 are on the same free
    // stretch, while 700 is beyond the gap, although it is the same window.
    EXPECT_TRUE(c.onSameGround(Support::platform(1), {300, 400}));
    EXPECT_FALSE(c.onSameGround(Support::platform(1), {700, 400}));
    EXPECT_FALSE(c.onSameGround(Support::floor(), {300, 0}));
    c.support = Support::floor();
    c.pos = {200, 0};
    // Heights less than 6 points apart still count as the same floor. The place at 1600 has the
    // right height but is on the second screen.
    EXPECT_TRUE(c.onSameGround(Support::floor(), {1000, 5.9}));
    EXPECT_FALSE(c.onSameGround(Support::floor(), {1000, 6}));
    EXPECT_FALSE(c.onSameGround(Support::floor(), {1600, 0}));
}

TEST_F(Pets, FreeXSpacesFromPetsInARowAndGivesUpAfterThreeMoves) {
    Cat& a = standing(Support::floor(), {500, 0}, "A");
    Cat& b = standing(Support::floor(), {500 + 16.12, 0}, "B");
    Cat& walker = standing(Support::floor(), {900, 0}, "W");
    // The walker stands at 900 but counts at its target, 483.88. For 480 that is only 3.88 points
    // away, so the place is pushed left by the spacing of 16.12 to 467.76.
    walker.current = step::Walk{500 - 16.12, false};
    Cat& me = standing(Support::floor(), {500, 0}, "Me");
    // from 500: A pushes to 516.12 (B there) → B pushes to 532.24; then A no longer crowds, the
    // walker's target 483.88 is far: done after two moves
    EXPECT_NEAR(me.freeX(500), 532.24, 1e-9);
    (void)a, (void)b;
    // a pet walking elsewhere counts where it goes
    EXPECT_NEAR(me.freeX(480), 483.88 - 16.12, 1e-9);
}

TEST_F(Pets, TwoSleepersOnOneSpotOneGetsUp) {
    random.lenient = true;
    Cat& a = standing(Support::floor(), {500, 0}, "A");
    // Two points apart is far less than the spacing of 16.12 at this scale, so the two are in each
    // other's way.
    Cat& b = standing(Support::floor(), {502, 0}, "B");
    for (Cat* c : {&a, &b}) {
        c->anim = AnimKind::sleep;
        c->current = step::Pose{AnimKind::sleep, 1000};
    }
    run(1.2);
    // Counted apart from who it was: if both got up they could meet again elsewhere, and if
    // neither did they would stay on one spot. The pet added first keeps its place.
    int moved = 0;
    for (Cat* c : {&a, &b})
        if (!step::isPose(c->current, {AnimKind::sleep}))
            ++moved;
    EXPECT_EQ(moved, 1);
    EXPECT_TRUE(step::isPose(a.current, {AnimKind::sleep}));
    EXPECT_FALSE(step::isPose(b.current, {AnimKind::sleep}));
}

// ---------------------------------------------------------------- the tick

TEST_F(Pets, NeedsGrowByTheirRatesAndSleepHalvesThem) {
    // The fixture switches hunger off for its tests, so it has to be turned on here for the rate
    // to be more than nothing.
    settings.set(&SettingsValues::hunger, true);
    settings.set(&SettingsValues::litterBox, false);
    random.lenient = true;
    Cat& cat = standing(Support::floor(), {300, 0}, "Mia");
    Cat& dog = add("Bello", true);
    dog.support = Support::floor();
    dog.current = step::Pose{AnimKind::idle, 1000};
    // With an appetite of 1, hunger would go from 0 to 1 in 10800 s, which is three hours;
    // sleeping doubles that time.
    double perSecond = cat.appetite() / 10800;
    EXPECT_NEAR(cat.hungerRate(), perSecond, 1e-15);
    cat.anim = AnimKind::sleep;
    EXPECT_NEAR(cat.hungerRate(), perSecond / 2, 1e-15);
    // With the litter box switched off a cat's bladder does not fill. A dog's does not depend on
    // that setting and fills in 14400 s, four hours.
    EXPECT_EQ(cat.bladderRate(), 0);
    EXPECT_NEAR(dog.bladderRate(), 1 / 14400.0, 1e-15);
    run(10);
    EXPECT_EQ(cat.bladder, 0);
    EXPECT_GT(dog.bladder, 0);
}

TEST_F(Pets, AThirstyPetWakesFromALongSleepOnly) {
    random.lenient = true;
    // stepTime is how long the current step has been going on. After 30 s of sleep a thirst of
    // 0.95 ends it, after 20 s it does not; the 25 in the check merely lies between the two.
    for (double slept : {30.0, 20.0}) {
        Cat& c = standing(Support::floor(), {300, 0});
        c.anim = AnimKind::sleep;
        c.current = step::Pose{AnimKind::sleep, 1000};
        c.stepTime = slept;
        c.thirst = 0.95;
        run(1.0 / 30);
        EXPECT_EQ(step::isPose(c.current, {AnimKind::sleep}), slept < 25) << slept;
        roster.cats.clear();
    }
}

TEST_F(Pets, WhilePausedAPetOnAWindowStaysPut) {
    show({win(1, {200, 100, 400, 300})});
    Cat& c = standing(Support::platform(1), {300, 400});
    // Paused before the window moves by 100 points. The frames still come, but the pet neither
    // rides along nor falls, and its own clock stands still, so nothing timed by it runs out.
    settings.set(&SettingsValues::paused, true);
    show({win(1, {300, 100, 400, 300})});
    run(0.5);
    EXPECT_DOUBLE_EQ(c.pos.x, 300);
    EXPECT_DOUBLE_EQ(c.clock, 0);
}

} // namespace
} // namespace px::test
