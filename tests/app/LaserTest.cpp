/*
 * Drives the laser dot through its automatic and manual modes on a simulated desktop and checks
 * where the dot goes, when it ends and how it is drawn. The Laser fixture wires a LaserController
 * to the household's pets, items, treat mode, mouse capture and queue. Random draws are scripted
 * in the order in which the controller takes them, so the order of values in a script matters as
 * much as the values. Automatic runs advance through tick or itemsTick, while the manual mode's
 * idle limit runs on the queue.
 */
#include "app/items/LaserController.h"
#include "kit/core/Numbers.h"
#include "tests/app/HouseholdFixture.h"

#include <gtest/gtest.h>

namespace px::test {
namespace {

// The laser on the household fixture's desktop (scale 1: a body length is 26 points, the dot
// stays within 260 of its pet), with the treat mode and the pets of the fixture.
struct Laser : HouseholdFixture {
    // Declared before the controller, whose note callback appends here, so that it is built first
    // and destroyed last.
    std::vector<std::string> notes;
    // The callbacks capture the fixture and look up pets, treat mode and mouse at the time of the
    // call. A test may therefore clear or add pets after the controller exists.
    LaserController laser{LaserController::Collaborators{
        itemOverlays, *world, settings, random, capture, queue, nullptr,
        [this] { return pets->roster.pets(); }, [this](std::string_view t) { notes.emplace_back(t); },
        [this] { feeding->end(); }, [this] { return itemOverlays.mouse; }}};

    // Ties both directions together: the items reach the laser through this pointer, and a
    // starting treat mode stops the laser through stopLaser. The opposite direction is the
    // feeding->end() callback above.
    Laser() {
        items->laser = &laser;
        feeding->stopLaser = [this] { laser.stop(); };
    }

    // A pet on the floor at x whose window shows.
    // The pet's own draws at its making are not the test's.
    Cat& shown(double x, std::string name = "Mia", bool dog = false) {
        // The caller's setting is put back after the pet is made, so a test that scripts its draws
        // stays strict.
        const bool lenient = std::exchange(random.lenient, true);
        Cat& c = pet(x, std::move(name), dog);
        random.lenient = lenient;
        // The laser picks its pet among those whose window shows; a pet made without this does not
        // count as visible.
        c.window()->orderFront();
        return c;
    }
    Cat& chasing(double x, std::string name = "Mia", bool dog = false) {
        Cat& c = shown(x, std::move(name), dog);
        c.current = step::ChaseLaser{};
        return c;
    }
    // The dot resting at `at` in an automatic run, about to pick its next target on this frame.
    void arriveAt(Point at) {
        // Sets by hand what a start and a finished trip would leave: the target is reached, no
        // pause remains, and the end is too far off to interfere. No start has run, so there is no
        // dot window.
        laser.mode = LaserController::Mode::automatic;
        laser.autoEnd = 1000;
        laser.dot = at;
        laser.target = at;
        laser.pause = 0;
    }
    OverlayWindow* dotWindow() { return laser.dotWindow(); }
};

TEST_F(Laser, AnAutomaticRunStartsBesideAPetAndCallsEveryPet) {
    random.lenient = false;
    Cat& mia = shown(500);
    mia.affection = 0.5;
    // This pet is made without showing its window, so the draw for a pet can only land on Mia.
    random.lenient = true;
    Cat& out = pet(900, "Out");
    random.lenient = false;
    out.isOutside = true;
    out.anim = AnimKind::sleep;
    // the run's length, the pet, the dot's offset, its flicker, then each pet's own draws
    random.script({0.5, 0, 0.75, 0.5, 0.5, 0.2, 0.2});
    laser.startAuto();
    EXPECT_EQ(laser.mode, LaserController::Mode::automatic);
    EXPECT_EQ(laser.autoEnd, 50);
    EXPECT_EQ(laser.dot, (Point{625, 2}));
    EXPECT_EQ(laser.target, laser.dot);
    EXPECT_EQ(laser.pause, 0.6);
    ASSERT_TRUE(dotWindow());
    // The window is 24 points wide and high with the dot at its centre: 625 - 12 = 613 and 2 - 12
    // = -10.
    EXPECT_EQ(dotWindow()->frame(), (Rect{613, -10, 24, 24}));
    EXPECT_EQ(dotWindow()->level(), 7);
    EXPECT_TRUE(dotWindow()->isVisible());
    EXPECT_TRUE(dotWindow()->ignoresMouse());
    ASSERT_EQ(mia.plan.size(), 2u);
    EXPECT_NEAR(std::get<step::Pose>(mia.plan[0]).seconds, 0.34, 1e-9);
    EXPECT_TRUE(step::is<step::ChaseLaser>(mia.plan[1]));
    EXPECT_TRUE(out.ignoresLaser) << "a pet outside draws as well";
    EXPECT_TRUE(random.values.empty());
    EXPECT_TRUE(items->laserOn());
    EXPECT_TRUE(items->itemsActive());
    EXPECT_NE(items->careState().find(" laser=true"), std::string::npos);
}

TEST_F(Laser, WithoutAVisiblePetTheDotWaitsAtTheBottomMiddleAndStaysOnScreen) {
    random.lenient = false;
    // No draw for a pet here, as there is none to choose. The offset draw of 1 is the far right
    // end: 720 + 250 = 970 on a screen 1440 wide.
    random.script({0, 1, 0.5});
    laser.startAuto();
    EXPECT_EQ(laser.autoEnd, 40);
    EXPECT_EQ(laser.dot, (Point{970, 2}));

    shown(30);
    // An offset draw of 0 means 250 to the left, so 30 - 250 = -220, which is then held at 20.
    random.script({0, 0, 0, 0.5, 0.5, 0.5});
    laser.startAuto();
    EXPECT_EQ(laser.dot.x, 20) << "kept 20 from the screen's edge";
}

TEST_F(Laser, AnAutomaticRunEndsByItselfAndPausingFreezesIt) {
    shown(500);
    laser.startAuto();
    const double end = laser.autoEnd;
    items->itemsTick(5, true);
    EXPECT_EQ(laser.time, 0) << "paused: the laser's clock stands still";
    Point before = laser.dot;
    items->itemsTick(1.0 / 30, true);
    EXPECT_EQ(laser.dot, before);
    // Stops short of the end whatever length was drawn: a run of 50 seconds gets 99 ticks, which
    // bring the clock to 49.5. The first of the two ticks afterwards may land exactly on the end;
    // the second is past it.
    for (double t = 0; t < end - 0.5; t += 0.5)
        items->itemsTick(0.5, false);
    EXPECT_TRUE(laser.on());
    items->itemsTick(0.5, false);
    items->itemsTick(0.5, false);
    EXPECT_FALSE(laser.on());
    EXPECT_FALSE(dotWindow());
    laser.stop(); // already off: nothing
    EXPECT_FALSE(laser.on());
}

TEST_F(Laser, TheNextTargetFollowsTheNearestChaser) {
    random.lenient = false;
    // Window 12 stands around the pet at 500. Window 13 begins 500 points away, beyond the 260 the
    // dot may be from its pet.
    show({win(12, {300, 0, 400, 150}), win(13, {1000, 0, 300, 400})});
    const XRange top = world->platforms.at(12).segments.front();
    struct Case {
        const char* what;
        bool dog;
        Point dot;
        // How many values a case needs depends on the kind of target. The way back to a distant
        // pet needs no draw for the kind, so it has two values instead of three or four.
        std::initializer_list<double> draws; // after the pause and the speed
        std::string note;
        double speed = 350;
    };
    const std::string topX = num::fixed(top.lo + 0.5 * (top.hi - top.lo), 0);
    // The first value chooses the kind, except on the way back. "Floor" with 0 steps 120 from the
    // dot: 600 + 120 = 720, which is 220 from the pet and fits. With 1 the step is too long to the
    // right, so it goes left and is held at 500 - 260 = 240. Distances are straight lines, so the
    // wall spot gives hypot(140, 82) = 162. With only dogs chasing, the wall and title bar draws
    // fall back to a floor target.
    const Case cases[] = {
        {"far from the pet: back beside it",
         false,
         {900, 2},
         {0, 0.2},
         "laser target back to Mia at 526,2, pet at 500,0, distance 26"},
        {"floor", false, {600, 2}, {0.3, 0, 0.2}, "laser target floor at 720,2, pet at 500,0, distance 220"},
        {"floor, mirrored and kept in range",
         false,
         {600, 2},
         {0.3, 1, 0.2},
         "laser target floor at 240,2, pet at 500,0, distance 260"},
        {"far", false, {600, 2}, {0.95, 0, 0.7}, "laser target far at 344,2, pet at 500,0, distance 156"},
        {"wall",
         false,
         {600, 2},
         {0.8, 1, 0, 0},
         "laser target wall at 640,82, pet at 500,0, distance 162",
         250},
        {"title bar",
         false,
         {600, 2},
         {0.6, 0.5, 0},
         "laser target title bar at " + topX + ",152, pet at 500,0, distance " +
             num::fixed(std::hypot(top.lo + 0.5 * (top.hi - top.lo) - 500, 152), 0)},
        {"only dogs chase: no wall",
         true,
         {600, 2},
         {0.8, 0, 0.2},
         "laser target floor at 720,2, pet at 500,0, distance 220"},
        {"only dogs chase: no title bar",
         true,
         {600, 2},
         {0.6, 0, 0.2},
         "laser target floor at 720,2, pet at 500,0, distance 220"},
    };
    for (const Case& c : cases) {
        // The previous case's pet has to go, or it could be taken for the nearest chaser.
        pets->roster.cats.clear();
        notes.clear();
        chasing(500, c.dog ? "Rex" : "Mia", c.dog);
        arriveAt(c.dot);
        // The two draws that come before the target in every case: 0 gives the shortest pause,
        // 0.15, and the base speed.
        random.script({0, 0});
        random.script(c.draws);
        laser.tick(1.0 / 30);
        ASSERT_EQ(notes.size(), 1u) << c.what;
        EXPECT_EQ(notes[0], c.note) << c.what;
        EXPECT_EQ(laser.speed, c.speed) << c.what;
        EXPECT_EQ(laser.pause, 0.15) << c.what;
        EXPECT_TRUE(random.values.empty()) << c.what;
        // Values left over by a failed case must not shift the draws of the next one.
        random.values.clear();
    }
}

TEST_F(Laser, TargetsAreChosenForTheChaserNearestTheDotAndStayOnScreen) {
    random.lenient = false;
    Cat& idle = shown(610, "Idle");
    // Only 10 points from the dot but not playing, so it must lose to the chasers farther off.
    idle.ignoresLaser = true;
    chasing(400, "Far");
    chasing(200, "Farther");
    arriveAt({600, 2});
    // To the right the step would end at 720, which is 320 from Far and over the limit of 260, so
    // it is mirrored to 600 - 120 = 480.
    random.script({0, 0, 0.3, 0, 0.2});
    laser.tick(1.0 / 30);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "laser target floor at 480,2, pet at 400,0, distance 80");

    // Nobody chasing: the nearest visible pet, here near the right edge; nothing past 10 points
    // from the edge.
    pets->roster.cats.clear();
    notes.clear();
    shown(1400);
    arriveAt({1400, 2});
    // 1400 + 120 = 1520 lies beyond the last allowed x of 1430, so the step is mirrored to 1280.
    random.script({0, 0, 0.3, 0, 0.2});
    laser.tick(1.0 / 30);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "laser target floor at 1280,2, pet at 1400,0, distance 120");

    // With no pet to be seen the dot rests where it is.
    pets->roster.cats.clear();
    notes.clear();
    arriveAt({700, 2});
    // One value rather than five, since without a pet no target is drawn.
    random.script({0});
    laser.tick(1.0 / 30);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(laser.target, (Point{700, 2}));
}

TEST_F(Laser, TheDotTravelsAndJittersWhileItRests) {
    shown(500);
    arriveAt({500, 2});
    laser.target = {600, 2};
    laser.speed = 300;
    // 300 points a second for 0.1 seconds moves the dot by 30.
    laser.tick(0.1);
    EXPECT_NEAR(laser.dot.x, 530, 1e-9);
    EXPECT_EQ(dotWindow(), nullptr) << "the dot window comes with a start";

    // A pause outranks the target: although 600 is not reached, the dot only trembles. Draws of 1
    // and 0 are the two ends of the jitter, +0.6 in x and -0.6 in y.
    laser.pause = 0.5;
    random.lenient = false;
    random.script({1, 0});
    laser.tick(0.1);
    EXPECT_NEAR(laser.dot.x, 530.6, 1e-9);
    EXPECT_NEAR(laser.dot.y, 1.4, 1e-9);
    EXPECT_NEAR(laser.pause, 0.4, 1e-9);
}

TEST_F(Laser, ManualModeFollowsTheMouseUntilEscOrAMinuteOfStillness) {
    Cat& mia = shown(500);
    itemOverlays.mouse = {300, 400};
    laser.startAuto();
    laser.startManual();
    EXPECT_EQ(laser.mode, LaserController::Mode::manual) << "the automatic run ended";
    ASSERT_TRUE(capture.isOpen());
    EXPECT_EQ(capture.look().cursor, CaptureLook::Cursor::invisible);
    EXPECT_EQ(laser.dot, (Point{300, 400}));
    // Mia's draws are not scripted here, so either answer is right: she stays out, or her plan
    // ends with the chase.
    EXPECT_TRUE(mia.ignoresLaser || (!mia.plan.empty() && step::is<step::ChaseLaser>(mia.plan.back())));

    capture.send(CaptureEvent::Kind::moved, {800, 300});
    // The event moves the dot at once, but its window follows only on the next tick.
    EXPECT_EQ(laser.dot, (Point{800, 300}));
    laser.tick(1.0 / 30);
    EXPECT_EQ(dotWindow()->frame(), (Rect{788, 288, 24, 24}));
    // A pause holds the window still; the next frame brings it to the pointer.
    capture.send(CaptureEvent::Kind::moved, {900, 300});
    items->itemsTick(1.0 / 30, true);
    EXPECT_EQ(dotWindow()->frame().x, 788);
    items->itemsTick(1.0 / 30, false);
    EXPECT_EQ(dotWindow()->frame().x, 888);
    // Clicks do nothing; moves keep it going past a minute.
    capture.send(CaptureEvent::Kind::leftDown, {900, 300});
    queue.advance(50);
    capture.send(CaptureEvent::Kind::moved, {910, 300});
    queue.advance(50);
    EXPECT_TRUE(laser.on());
    // The last move came at 50 seconds, so the limit of a minute falls at 110. At 100 the laser
    // was still on, and at 111 it is off.
    queue.advance(11);
    EXPECT_FALSE(laser.on());
    EXPECT_FALSE(capture.isOpen());
    EXPECT_FALSE(dotWindow());

    laser.startManual();
    capture.send(CaptureEvent::Kind::escape);
    // Runs what is due on the queue without letting time pass, so the checks see the state after
    // the escape has been dealt with.
    queue.advance(0);
    EXPECT_FALSE(laser.on());
    EXPECT_FALSE(capture.isOpen());
    EXPECT_FALSE(dotWindow());
}

TEST_F(Laser, TheLaserAndTheTreatModeEndEachOther) {
    shown(500);
    laser.startManual();
    feeding->begin();
    EXPECT_FALSE(laser.on());
    EXPECT_TRUE(feeding->active());
    laser.startAuto();
    queue.advance(0);
    EXPECT_FALSE(feeding->active());
    EXPECT_TRUE(laser.on());
    // The household goes away: the dot goes.
    items->awayItems(true);
    EXPECT_FALSE(laser.on());
}

TEST_F(Laser, TheDotIsARedGlowAroundABrightCore) {
    LaserDotView view;
    view.flicker = 1;
    auto bright = view.render();
    ASSERT_EQ(bright->width, 24);
    ASSERT_EQ(bright->height, 24);
    // Pixels lie row by row, 24 to a row, with alpha in the top byte. The size checks above have
    // to pass first, because the index is not checked here.
    auto at = [](const PixelImagePtr& p, int x, int y) { return p->argb[std::size_t(y) * 24 + x]; };
    EXPECT_EQ(at(bright, 0, 0), 0u) << "the corners are clear";
    const std::uint32_t core = at(bright, 12, 12);
    EXPECT_EQ(core >> 24, 255u);
    EXPECT_GT((core >> 8) & 0xFF, 0x90u) << "the core is nearly white";
    // Nine pixels from the centre, outside the core but within the glow, so its alpha lies between
    // clear and half.
    const std::uint32_t glow = at(bright, 12, 3);
    EXPECT_GT(glow >> 24, 0u);
    EXPECT_LT(glow >> 24, 0x80u);
    view.flicker = 0.85;
    EXPECT_LT(at(view.render(), 12, 3) >> 24, glow >> 24) << "the glow flickers";
    EXPECT_EQ(at(view.render(), 12, 12), core) << "the core does not";
}

} // namespace
} // namespace px::test
