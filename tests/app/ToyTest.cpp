/*
 * Runs the toys by themselves, frame by frame, and checks their motion, sounds, windows and mouse
 * handling. Tests put a toy in a known state with lay, then step it with toyFrames, which advances
 * the clock and ticks the manager together. The pets get no frames of their own here, so whatever
 * changes in a pet's plan was put there by the toys. A cup has to be placed on a window top before
 * it can be moved elsewhere, which is why tests with a cup show a window first.
 */
#include "tests/app/ToysFixture.h"

#include "app/world/OverlayLevel.h"
#include "kit/props/ToyArt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace px::test {
namespace {

struct Toys : ToysFixture {};

TEST_F(Toys, ALandingKeepsSomeSpeedAndFrictionSlowsItPerSecond) {
    struct Case {
        ToyKind kind;
        double afterLanding; // the roll it lands with
        double afterASecond;
    } cases[] = {
        {ToyKind::yarn, 420, 147},
        {ToyKind::ball, 420, 210},
        {ToyKind::box, 0, 0},
        {ToyKind::cup, 0, 0},
    };
    show({win(9, {300, 300, 600, 200})});
    for (const auto& c : cases) {
        // Two points above the floor, the toy lands within the first frame.
        Toy& t = lay(c.kind, {200, 2}, Support::air());
        t.body.vel = {600, 0};
        // A toy that has already bounced settles at its next landing. Otherwise yarn and ball
        // would go up again and not reach the floor state in this frame.
        t.body.bounced = true;
        const double dt = 1.0 / 30;
        toyFrames(dt, dt);
        ASSERT_EQ(t.body.support, Support::floor()) << toyKind::toString(c.kind);
        // The landing frame already rolled for its own dt.
        EXPECT_NEAR(t.roll, c.afterLanding * std::pow(c.afterASecond / std::max(c.afterLanding, 1.0), dt),
                    0.01)
            << toyKind::toString(c.kind);
        // The landing frame counts towards the second, so only the remaining 29 frames are run.
        toyFrames(1 - dt, dt);
        EXPECT_NEAR(t.roll, c.afterASecond, 0.05) << toyKind::toString(c.kind);
    }
}

TEST_F(Toys, ARollingToyBouncesOffTheEndOfTheFloorAtHalfSpeed) {
    Toy& yarn = lay(ToyKind::yarn, {10, 0});
    // At -300 a frame covers 10 points, which would take the middle of the yarn to 0. It is
    // stopped at its half width instead.
    yarn.roll = -300;
    const double dt = 1.0 / 30;
    toyFrames(dt, dt);
    EXPECT_DOUBLE_EQ(yarn.body.pos.x, yarn.halfWidth());
    // The roll turns round and is halved to 150, then takes the same frame's friction, leaving
    // about 144.8.
    EXPECT_NEAR(yarn.roll, 0.5 * 300 * std::pow(0.35, dt), 1e-9);
    // And rolls back out, slowing down, until it stops.
    toyFrames(10);
    // Friction alone only ever shrinks the roll, so an exact 0 means that a slow roll is cut off
    // and the toy really rests.
    EXPECT_EQ(yarn.roll, 0);
    EXPECT_GT(yarn.body.pos.x, 20);
}

TEST_F(Toys, ACupPushedOffAWindowTopTipsOverWhenItLandsAndTheCatsWatch) {
    show({win(9, {400, 300, 400, 200})}); // top at 500, walkable 406...794
    Cat& watcher = pet(1000, "Mia");
    Cat& far = pet(1439, "Far");
    far.pos.x = 2000; // beyond 900 points
    Toy& cup = lay(ToyKind::cup, {780, 500}, Support::platform(9));
    cup.roll = 200;
    sounds.played.clear();
    // Placing the cup leaves a note of its own, so the lists are emptied to hold just what the
    // fall adds.
    pets->roster.notes.clear();
    bool fell = false;
    for (int i = 0; i < 120 && !cup.tipped; ++i) {
        toyFrames(1.0 / 30);
        // Remembers that the cup was in the air at some frame, so it cannot pass by going straight
        // from the window to the floor.
        fell = fell || cup.body.support.kind == Support::Kind::air;
    }
    EXPECT_TRUE(fell);
    ASSERT_TRUE(cup.tipped);
    EXPECT_EQ(cup.body.support, Support::floor());
    EXPECT_GT(cup.body.pos.x, 794);
    EXPECT_EQ(cup.frame(), ToyArt::cup()[1]);
    ASSERT_FALSE(sounds.played.empty());
    EXPECT_EQ(sounds.played.back(), (std::pair<std::string, float>{"Glass", 0.35f}));
    EXPECT_EQ(pets->roster.notes, std::vector<std::string>{"cup fell off"});
    ASSERT_EQ(watcher.plan.size(), 1u);
    EXPECT_TRUE(step::isPose(watcher.plan.front(), {AnimKind::lookAround}));
    EXPECT_TRUE(step::isPose(far.current, {AnimKind::idle}));

    // A cup that only drops a little lands upright.
    toys->removeCup();
    Toy& low = lay(ToyKind::cup, {780, 500}, Support::platform(9));
    // Dropped from 30 points instead of the 500 of the window top, which is too little to tip it.
    low.body.pos = {1200, 30};
    low.body.support = Support::air();
    toyFrames(1);
    EXPECT_EQ(low.body.support, Support::floor());
    EXPECT_FALSE(low.tipped);
}

TEST_F(Toys, ATippedCupFadesFromThirtyFiveSecondsAndIsGoneAtForty) {
    show({win(9, {400, 300, 400, 200})});
    Toy& cup = lay(ToyKind::cup, {1000, 0});
    cup.tipped = true;
    // Frames of 0.5 add up without rounding, so the ages 36 and 40 are met exactly. At 36 the fade
    // has run 1 of its 5 seconds, leaving 0.8.
    toyFrames(36, 0.5);
    EXPECT_NEAR(windowOf(cup).alpha(), 0.8, 1e-9);
    toyFrames(4, 0.5);
    EXPECT_NEAR(windowOf(cup).alpha(), 0, 1e-9);
    toyFrames(0.5, 0.5);
    // The cup is looked up through the manager, because the reference above no longer names a
    // living toy.
    EXPECT_EQ(toys->toy(ToyKind::cup), nullptr);
}

TEST_F(Toys, AShortMoveIsAClickALongerOneAThrowAtTheDragSpeedClamped) {
    show({win(9, {400, 300, 400, 200})});
    // 3 points is a click: yarn pops up, box and cup do nothing.
    for (ToyKind kind : {ToyKind::yarn, ToyKind::box, ToyKind::cup}) {
        Toy& t = lay(kind, {1000, 0});
        t.mouseDown({1000, 5});
        t.mouseDragged({1003, 5});
        t.mouseUp({1003, 5});
        if (kind == ToyKind::yarn) {
            EXPECT_EQ(t.body.support, Support::air());
            EXPECT_EQ(t.body.vel.dy, 300);
        } else {
            EXPECT_EQ(t.body.support, Support::floor()) << toyKind::toString(kind);
        }
    }

    struct Case {
        ToyKind kind;
        // Sideways and vertical speed are clamped separately and by kind: yarn keeps 1600 of 3000
        // sideways but 800 of 2000 downwards.
        Vec drag; // points per second
        Vec leaves;
    } cases[] = {
        {ToyKind::box, {3000, 0}, {900, 0}},
        {ToyKind::yarn, {3000, 0}, {1600, 0}},
        {ToyKind::yarn, {0, -2000}, {0, -800}},
        {ToyKind::cup, {500, 500}, {400, 400}},
    };
    for (const auto& c : cases) {
        Toy& t = lay(c.kind, {700, 0});
        Point p{700, 5};
        t.mouseDown(p);
        for (int i = 0; i < 40; ++i) {
            // The clock moves 0.01 s with each drag step, since the throw speed comes from
            // distance over time. Forty steps give 0.4 s at a steady speed.
            clock.advance(0.01);
            p = {p.x + c.drag.dx * 0.01, p.y + c.drag.dy * 0.01};
            t.mouseDragged(p);
        }
        EXPECT_EQ(t.body.support, Support::held());
        t.mouseUp(p);
        EXPECT_EQ(t.body.support, Support::air());
        EXPECT_NEAR(t.body.vel.dx, c.leaves.dx, 0.5) << toyKind::toString(c.kind);
        EXPECT_NEAR(t.body.vel.dy, c.leaves.dy, 0.5) << toyKind::toString(c.kind);
        // Box and cup do not bounce when they land; yarn and ball do once.
        EXPECT_EQ(t.body.bounced, c.kind == ToyKind::box || c.kind == ToyKind::cup);
    }
}

TEST_F(Toys, AHeldBallSitsAtTheDogsMouthOneLevelUpAndHidesWithItsDogOutside) {
    settings.set(&SettingsValues::scale, 2.0);
    Cat& rex = pet(500, "Rex", true);
    rex.facingRight = false;
    Toy& ball = lay(ToyKind::ball, {800, 0});
    items->holdBall(rex.id);
    toyFrames(1.0 / 30);
    // The dog faces left, so the mouth lies left of its middle, and the offsets grow with the
    // scale: 500 - 25.3 = 474.7 across and 24 up.
    EXPECT_NEAR(ball.body.pos.x, 500 - 12.65 * 2, 1e-9);
    EXPECT_NEAR(ball.body.pos.y, 12 * 2, 1e-9);
    EXPECT_EQ(ball.body.support, Support::held());
    EXPECT_EQ(ball.back().level(), rex.window()->level() + 1);
    EXPECT_FALSE(ball.hidden());
    rex.isOutside = true;
    toyFrames(1.0 / 30);
    EXPECT_TRUE(ball.hidden());

    // A dog that is gone holds nothing: the ball drops and is the ball's own again.
    rex.isOutside = false;
    // Nobody tells the ball that its dog is gone; it has to find that out on its next tick.
    pets->roster.cats.clear();
    toyFrames(1.0 / 30);
    EXPECT_FALSE(ball.heldBy);
    EXPECT_EQ(ball.back().level(), OverlayLevel::ball);
    toyFrames(2);
    EXPECT_TRUE(ball.resting());
}

TEST_F(Toys, TheBoxRimLetsClicksThroughOnlyWhileAPetSitsInIt) {
    Toy& box = lay(ToyKind::box, {700, 0});
    toyFrames(1.0 / 30);
    EXPECT_EQ(box.backView().passTopRows(), 0);
    ASSERT_TRUE(box.front());
    EXPECT_EQ(box.front()->level(), OverlayLevel::ball);
    EXPECT_EQ(box.frontView()->frameRef(), ToyArt::box()[1]);
    Cat& mia = pet(700);
    // Both are needed: the tick drops occupants whose inBox is not set, and the rim would stay
    // closed.
    mia.inBox = true;
    ASSERT_TRUE(toys->enterBox(mia.id));
    toyFrames(1.0 / 30);
    EXPECT_EQ(box.backView().passTopRows(), 9);
}

} // namespace
} // namespace px::test
