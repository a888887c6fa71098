/*
 * Checks how treats fall, age, get claimed and fade, and how the capture modes that drop them
 * start and end. Three clocks are moved by hand: food.tick ages the treats alone, run moves the
 * household, and queue.advance lets the capture's timers come due. Treat mode goes from feeding
 * through the capture to food, so a click sent to the capture shows up as new treats. The ending
 * of the mode is looked at only after the queue has been advanced, even if by 0.
 */
#include "tests/app/HouseholdFixture.h"

#include <gtest/gtest.h>

namespace px::test {
namespace {

struct Treats : HouseholdFixture {
    // One treat resting on the floor at x.
    Treat& resting(double x) {
        // A dropped treat gets a random speed and starts in the air, so place, speed and support
        // are all overwritten to skip the fall. The new treat is the last in the list.
        food.drop({x, 0}, 1);
        Treat& t = *food.treats().back();
        t.body.pos = {x, 0};
        t.body.vel = {0, 0};
        t.body.support = Support::floor();
        return t;
    }
    // Turns offered treats into ids, so that a whole offer, its order included, can be compared at
    // once.
    std::vector<int> ids(const std::vector<Treat*>& list) {
        std::vector<int> out;
        for (auto* t : list)
            out.push_back(t->id);
        return out;
    }
};

TEST_F(Treats, ThreeFlyApartAndLandOnTheFloor) {
    random.lenient = false;
    // vx (two draws), vy and the lifetime for each of the three.
    random.script({0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
    food.drop({700, 400}, 3);
    ASSERT_EQ(food.treats().size(), 3u);
    EXPECT_LT(food.treats()[0]->body.vel.dx, 0);
    EXPECT_EQ(food.treats()[1]->body.vel.dx, 0);
    EXPECT_GT(food.treats()[2]->body.vel.dx, 0);
    EXPECT_EQ(food.treats()[0]->lifetime, 250);
    EXPECT_TRUE(food.anyMoving());
    EXPECT_TRUE(items->itemsActive());
    random.lenient = true;
    run(3);
    for (auto& t : food.treats())
        EXPECT_EQ(t->body.support.kind, Support::Kind::floor);
    EXPECT_FALSE(food.anyMoving());
    // Ids count up from 1 in the order of dropping.
    EXPECT_EQ(food.treats()[0]->id, 1);
    EXPECT_EQ(food.treats()[2]->id, 3);
}

TEST_F(Treats, TheSixtyFirstTreatPushesTheOldestOut) {
    // Twenty drops of three fill the list to its limit of 60. The next treat, id 61, costs the
    // oldest its place, so the list then runs from 2 to 61.
    for (int i = 0; i < 20; ++i)
        food.drop({700, 400}, 3);
    EXPECT_EQ(food.treats().size(), 60u);
    food.drop({700, 400}, 1);
    EXPECT_EQ(food.treats().size(), 60u);
    EXPECT_EQ(food.treats().front()->id, 2);
    EXPECT_EQ(food.treats().back()->id, 61);
}

TEST_F(Treats, ClaimsHoldFifteenSecondsAndKeepATreatFromFading) {
    Treat& t = resting(500);
    PetId a{1}, b{2};
    food.claim(t.id, a);
    // A claim still holds at exactly 15 s. The extra 0.01 further down is what ends it.
    food.tick(15);
    EXPECT_TRUE(food.available(b, {}).empty());
    EXPECT_EQ(ids(food.available(a, {})), std::vector<int>{t.id});
    // The second argument leaves treats out of the offer, even one that the asking pet has claimed
    // itself.
    EXPECT_TRUE(food.available(a, {t.id}).empty());
    food.tick(0.01);
    EXPECT_EQ(ids(food.available(b, {})), std::vector<int>{t.id});

    // Claimed less than 15 s ago it never fades, even long past its lifetime.
    Treat& u = resting(600);
    // The id is kept because u is gone by the end of the test and must not be read then.
    int uid = u.id;
    food.claim(uid, a);
    u.age = 1000;
    food.tick(1);
    EXPECT_EQ(u.fade, 0);
    // Unclaimed and old it fades; fading treats are offered to nobody, claimed or not.
    food.releaseClaims(a);
    // With the claim released nothing holds the old treat back, and it starts to fade on this
    // tick. One more second finishes the fade and removes it.
    food.tick(0.5);
    EXPECT_GT(u.fade, 0);
    food.claim(uid, a);
    // Just t is offered: its own claim has lapsed, and the new claim on u does not bring back a
    // treat that is already fading.
    EXPECT_EQ(ids(food.available(a, {})), std::vector<int>{t.id});
    food.tick(1.0);
    EXPECT_FALSE(food.treat(uid));
}

TEST_F(Treats, ARefusedTreatFadesSoon) {
    Treat& t = resting(500);
    t.age = 100;
    t.lifetime = 280;
    PetId a{1};
    food.claim(t.id, a);
    random.lenient = false;
    random.script({0.4}); // 25 + 0.4 x 25 = 35 s more
    // The lifetime is set to the present age plus the draw: 100 + 35 = 135 instead of 280. The id
    // 999 belongs to no treat and is skipped.
    food.snubbed({t.id, 999}, a);
    EXPECT_EQ(t.lifetime, 135);
    // The claim has to go as well, since a fresh claim would keep the treat from fading.
    EXPECT_FALSE(t.claimedBy);
    random.lenient = true;
    // 100 + 34.9 = 134.9 is just short of the new lifetime, and the next 0.2 takes it past 135.
    food.tick(34.9);
    EXPECT_EQ(t.fade, 0);
    food.tick(0.2);
    EXPECT_GT(t.fade, 0);
}

TEST_F(Treats, ATreatOnAWindowFallsWhenTheWindowGoes) {
    show({win(10, {400, 300, 500, 400})});
    food.drop({600, 700}, 1);
    run(3);
    Treat& t = *food.treats().front();
    ASSERT_EQ(t.body.support.kind, Support::Kind::platform);
    // Copied before the window goes, to show that neither the tick that loses the support nor the
    // one spent falling makes the treat older.
    double age = t.age;
    show({});
    items->itemsTick(1.0 / 30, false);
    EXPECT_EQ(t.body.support.kind, Support::Kind::air);
    items->itemsTick(1.0 / 30, false);
    EXPECT_EQ(t.age, age);
}

TEST_F(Treats, OneClickInTreatModeFeedsOnceAndEndsIt) {
    feeding->begin();
    ASSERT_TRUE(capture.isOpen());
    EXPECT_EQ(capture.look().cursor, CaptureLook::Cursor::image);
    feeding->begin(); // changes nothing while it runs
    EXPECT_EQ(capture.opened(), 1);
    capture.send(CaptureEvent::Kind::leftDown, {700, 500});
    EXPECT_EQ(food.treats().size(), 3u);
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0].first, "Pop");
    // Advancing by 0 runs what is already due, without letting time pass. The checks for the end
    // of the mode come after it.
    queue.advance(0);
    EXPECT_FALSE(capture.isOpen());
    EXPECT_FALSE(feeding->active());
    // A second click needs a new begin.
    capture.send(CaptureEvent::Kind::leftDown, {700, 500});
    EXPECT_EQ(food.treats().size(), 3u);
    // A new begin opens a new capture.
    feeding->begin();
    EXPECT_EQ(capture.opened(), 2);
}

TEST_F(Treats, TreatModeEndsByKeysRightClickAndIdleTime) {
    struct Case {
        CaptureEvent::Kind kind;
        bool ends;
    } cases[] = {{CaptureEvent::Kind::escape, true},
                 {CaptureEvent::Kind::returnKey, true},
                 {CaptureEvent::Kind::rightDown, true},
                 {CaptureEvent::Kind::otherKey, false},
                 {CaptureEvent::Kind::moved, false}};
    for (auto& c : cases) {
        feeding->begin();
        capture.send(c.kind, {10, 10});
        queue.advance(0);
        EXPECT_EQ(feeding->active(), !c.ends) << int(c.kind);
        EXPECT_TRUE(food.treats().empty());
        // Called for each case, also after a key has already ended the mode, so ending twice must
        // do no harm and the next case starts from a closed capture.
        feeding->end();
        queue.advance(0);
        EXPECT_FALSE(capture.isOpen());
    }
    // Left alone it ends after 25 s; moving the mouse does not extend it.
    feeding->begin();
    // 20 + 4.9 = 24.9 s is just inside the limit and 25.1 just past it. Had the move at 20 s
    // restarted the time, the mode would last until 45.
    queue.advance(20);
    capture.send(CaptureEvent::Kind::moved, {10, 10});
    queue.advance(4.9);
    EXPECT_TRUE(feeding->active());
    queue.advance(0.2);
    EXPECT_FALSE(feeding->active());
    EXPECT_FALSE(capture.isOpen());
}

TEST_F(Treats, TreatModeWaitsForAPointerAnotherProgramHoldsAMoment) {
    // Given back after a moment: the capture opens then, and a click feeds.
    capture.refuse = true;
    feeding->begin();
    EXPECT_FALSE(capture.isOpen());
    queue.advance(0.35);
    // The mode counts as active while it is still trying to get the pointer, before any capture is
    // open.
    EXPECT_TRUE(feeding->active());
    capture.refuse = false;
    // The pointer is free again, but the capture opens only at the next try, which falls within
    // this 0.1 s.
    queue.advance(0.1);
    ASSERT_TRUE(capture.isOpen());
    capture.send(CaptureEvent::Kind::leftDown, {700, 500});
    EXPECT_EQ(food.treats().size(), 3u);
    queue.advance(0);
    EXPECT_FALSE(feeding->active());

    // Held for good: the mode ends by itself, and a new begin tries afresh.
    capture.refuse = true;
    feeding->begin();
    // Long enough for all the tries to fail, with 0.1 s to spare after the last.
    queue.advance(CaptureSession::takeAttempts * CaptureSession::takeInterval + 0.1);
    EXPECT_FALSE(feeding->active());
    EXPECT_FALSE(capture.isOpen());
    capture.refuse = false;
    // With the pointer free the first try succeeds at once, so no time has to pass on the queue.
    feeding->begin();
    EXPECT_TRUE(capture.isOpen());
}

TEST_F(Treats, AMovingLaserSessionIsKeptAliveByMoves) {
    int moves = 0, ends = 0;
    CaptureSession::Spec spec;
    spec.idleTimeout = 60;
    spec.onMove = [&](Point) { ++moves; };
    spec.onEnd = [&] { ++ends; };
    CaptureSession session(spec, capture, queue, itemOverlays, nullptr, std::nullopt);
    session.open();
    // The two waits make 100 s, more than the 60 allowed, but the move at 50 s starts the idle
    // time again. In treat mode a move does not do this.
    queue.advance(50);
    capture.send(CaptureEvent::Kind::moved, {1, 1});
    queue.advance(50);
    EXPECT_FALSE(session.ended());
    EXPECT_EQ(moves, 1);
    session.end();
    // A second end is ignored, so onEnd runs once however often the session is closed.
    session.end();
    EXPECT_EQ(ends, 1);
}

TEST_F(Treats, TheHintSitsBelowTheTopOfTheMainScreen) {
    Screen main{{0, 0, 1440, 900}, {0, 0, 1440, 875}, 60};
    // Centred across: (1440 - 400) / 2 = 520. The height is measured down from 875, the top of the
    // second rectangle, not from the full 900: 18 points of gap and the hint's own 33 give 824.
    Rect f = CaptureSession::hintFrame(main, 400, 33);
    EXPECT_EQ(f, (Rect{520, 875 - 18 - 33, 400, 33}));
}

} // namespace
} // namespace px::test
