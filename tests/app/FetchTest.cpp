/*
 * Plays the dogs' game of fetch frame by frame on a simulated desktop and checks the phases it
 * passes through: chase, grab, carry and present, with under for a ball out of reach and keep for
 * one dog that holds on to it. Most tests lay a ball, put a dog straight into a fetch step,
 * sometimes in a later phase, and then let time run. Others go through startFetch,
 * DogFetch::thrown or a real throw to see who is sent and how throws are counted. Random draws
 * come from a script, so chances and durations can be tested at exact values.
 */
#include "tests/app/ToysFixture.h"

#include "app/items/DogFetch.h"

#include <gtest/gtest.h>

#include <functional>

namespace px::test {
namespace {

using Phase = Cat::FetchPhase;

struct Fetch : ToysFixture {
    Fetch() { settings.set(&SettingsValues::catsInteract, false); }

    // Frames until `done` holds or `limit` seconds passed; whether it held.
    bool runUntil(const std::function<bool()>& done, double limit = 30) {
        // The condition is tested after each frame and not before the first, so at least one frame
        // runs even if it already holds. The default limit of 30 s is about 900 frames.
        for (double t = 0; t < limit; t += 1.0 / 30) {
            run(1.0 / 30);
            if (done())
                return true;
        }
        return false;
    }
    // There must be a ball on the desktop already, since the result of the lookup is dereferenced
    // unchecked.
    Toy& ball() { return *toys->toy(ToyKind::ball); }
    // The dog about to fetch: its fetch step runs, in the phase it starts in.
    void fetching(Cat& dog) {
        // Emptying the current step makes the next frame take the fetch step from the plan. The
        // phase is left alone, so a test that wants to begin later sets fetchPhase after this
        // call.
        dog.plan = {step::Fetch{}};
        dog.current.reset();
    }
    bool noted(const std::string& line) {
        const auto& n = pets->roster.notes;
        return std::find(n.begin(), n.end(), line) != n.end();
    }
};

TEST_F(Fetch, ADogCatchesInTheAirOrPicksUpFromTheGroundAndHoldsOnBeforeCarrying) {
    struct Case {
        const char* what;
        Point ball;
        Support on;
        double roll;
        AnimKind grabbed;
        double grabSeconds; // 0: not picked up
    } cases[] = {
        {"in the air", {311, 20}, Support::air(), 0, AnimKind::catchBall, 0.6},
        {"on the floor", {311, 0}, Support::floor(), 0, AnimKind::eat, 0.45},
        {"rolling fast", {311, 0}, Support::floor(), 250, AnimKind::eat, 0},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh dog. References to the dog of the case before must not be used
        // after this.
        pets->roster.cats.clear();
        Cat& rex = pet(300, "Rex", true);
        Toy& b = lay(ToyKind::ball, c.ball, c.on);
        b.roll = c.roll;
        fetching(rex);
        run(1.0 / 30);
        // A ball rolling at 250 is within reach too, but the dog keeps chasing it for now.
        if (c.grabSeconds == 0) {
            EXPECT_FALSE(b.heldBy) << c.what;
            EXPECT_EQ(rex.fetchPhase, Phase::chase) << c.what;
            continue;
        }
        EXPECT_EQ(b.heldBy, rex.id) << c.what;
        EXPECT_EQ(rex.fetchPhase, Phase::grab) << c.what;
        EXPECT_EQ(rex.anim, c.grabbed) << c.what;
        // The two runs bracket the end of the grab by about a frame. For a catch of 0.6 s the dog
        // still grabs after 0.55 s and carries after about 0.62 s; for 0.45 s the times are 0.40
        // and 0.47.
        run(c.grabSeconds - 1.5 / 30);
        EXPECT_EQ(rex.fetchPhase, Phase::grab) << c.what;
        run(2.0 / 30);
        EXPECT_EQ(rex.fetchPhase, Phase::carry) << c.what;
        EXPECT_EQ(rex.fetchThrows, 1) << c.what;
    }
}

TEST_F(Fetch, TheBallGoesBackToThePointerOrToWhereItWasThrownFrom) {
    struct Case {
        const char* what;
        Point pointer;
        std::optional<Point> thrown;
        double target;
    } cases[] = {
        {"pointer low on the dog's screen", {500, 100}, Point{900, 50}, 500},
        {"pointer high up", {500, 800}, Point{900, 50}, 900},
        {"pointer high, no throw yet", {500, 800}, std::nullopt, 500},
    };
    for (const auto& c : cases) {
        pets->roster.cats.clear();
        Cat& rex = pet(700, "Rex", true);
        lay(ToyKind::ball, {0, 0});
        // The ball is put into the dog's mouth directly and the phase set to carry below, so only
        // the way back is tested.
        items->holdBall(rex.id);
        // The throw's origin counts only when the pointer is too high to walk to: pointer height
        // 100 gives 500, height 800 gives the thrown x of 900. With no throw recorded, the
        // pointer's x is used whatever its height.
        toys->lastThrow = c.thrown;
        pets->context.pointer.location = c.pointer;
        fetching(rex);
        rex.fetchPhase = Phase::carry;
        ASSERT_TRUE(runUntil([&] { return rex.fetchPhase == Phase::present; }, 15)) << c.what;
        EXPECT_NEAR(rex.pos.x, c.target, 3) << c.what;
        EXPECT_FALSE(ball().heldBy) << c.what;
        // The time can be compared with the clock exactly because runUntil stops in the very frame
        // in which the present phase begins.
        EXPECT_DOUBLE_EQ(rex.broughtBallAt, rex.clock) << c.what;
        EXPECT_TRUE(noted("Rex brought the ball back")) << c.what;
    }
}

TEST_F(Fetch, ADogTiresAfterItsStaminaAndTheNextThrowStartsANewGame) {
    Cat& rex = pet(700, "Rex", true);
    lay(ToyKind::ball, {710, 0});
    random.script({0.0}); // stamina 3
    rex.startFetch();
    EXPECT_TRUE(noted("Rex fetches the ball (throw 1 of 3)"));
    // With three throws done and a stamina of 3, this presentation is the last one. The dog still
    // wags after 2.2 s and is tired by 2.4 s.
    rex.fetchThrows = 3;
    rex.fetchPhase = Phase::present;
    rex.current = step::Fetch{};
    rex.plan.clear();
    run(2.2);
    EXPECT_EQ(rex.anim, AnimKind::wag);
    run(0.2);
    EXPECT_TRUE(noted("Rex is tired of fetching"));
    EXPECT_FALSE(rex.fetchPhase);
    // Such an old time puts the last fetch more than 300 s back whatever the clock shows, so the
    // next throw begins a new game.
    EXPECT_EQ(rex.fetchLast, -999);
    ASSERT_FALSE(rex.plan.empty());
    EXPECT_TRUE(step::isPose(rex.current, {AnimKind::pant}));
    EXPECT_TRUE(step::isPose(rex.plan.front(), {AnimKind::loaf}));
    // However soon it comes, the next throw is throw 1 of a new stamina.
    random.script({1.0}); // stamina 6
    rex.startFetch();
    EXPECT_TRUE(noted("Rex fetches the ball (throw 1 of 6)"));

    // A game goes on within 300 s of the last fetch, and starts anew after that.
    rex.fetchThrows = 2;
    // Still the same game: two throws are done, so this is number 3, and the stamina stays 6
    // without a new draw.
    rex.fetchLast = rex.clock - 299;
    rex.startFetch();
    EXPECT_TRUE(noted("Rex fetches the ball (throw 3 of 6)"));
    rex.fetchLast = rex.clock - 301;
    // A new game draws its stamina again from 3 to 6: a draw of 0 gives 3, 0.5 gives 5 and 1 gives
    // 6.
    random.script({0.5});
    rex.startFetch();
    EXPECT_TRUE(noted("Rex fetches the ball (throw 1 of 5)"));
}

TEST_F(Fetch, UnderABallOnAnotherWindowTheDogBarksAndGivesUpAfterTenSeconds) {
    show({win(9, {400, 300, 400, 200})});
    Cat& rex = pet(900, "Rex", true);
    // The top of window 9 is at 300 + 200 = 500, where the ball lies, while the dog is on the
    // floor.
    lay(ToyKind::ball, {600, 500}, Support::platform(9));
    fetching(rex);
    run(1.0 / 30);
    EXPECT_EQ(rex.fetchPhase, Phase::under);
    // Closing in at 260 * s / 3 points per second, it barks once there.
    ASSERT_TRUE(runUntil([&] { return sounds.barks > 0; }, 5));
    // The dog starts 300 points away. At s = 1 that takes about 3.5 s, within the 5 s allowed.
    EXPECT_NEAR(rex.pos.x, 600, 3);
    EXPECT_EQ(rex.anim, AnimKind::idle);
    run(10);
    EXPECT_GE(sounds.barks, 3);
    EXPECT_TRUE(noted("Rex can't reach the ball"));
    EXPECT_FALSE(rex.fetchPhase);

    // A ball on the dog's own window top is chased like one on the floor.
    pets->roster.cats.clear();
    Cat& up = pet(700, "Up", true);
    // Support, its frame and the position have to agree, or the dog would not be standing on the
    // window. The height 500 is the window's top.
    up.support = Support::platform(9);
    up.supportFrame = world->window(9)->frame;
    up.pos = {700, 500};
    lay(ToyKind::ball, {500, 500}, Support::platform(9));
    fetching(up);
    run(0.2);
    EXPECT_EQ(up.fetchPhase, Phase::chase);
    EXPECT_LT(up.pos.x, 700);
}

TEST_F(Fetch, FriedaSometimesKeepsTheBallAndDropsItInFrontOfHerLater) {
    struct Case {
        double draw;
        std::optional<Phase> after;
    } cases[] = {{0.2, Phase::keep}, {0.3, Phase::carry}};
    for (const auto& c : cases) {
        pets->roster.cats.clear();
        Cat& frieda = pet(300, "Frieda", true);
        frieda.profile.id = "frieda";
        lay(ToyKind::ball, {311, 0});
        items->holdBall(frieda.id);
        fetching(frieda);
        frieda.fetchPhase = Phase::grab;
        // Half a second is already more than the 0.45 s of a pick-up from the floor, so the next
        // frame ends the grab and makes the decision.
        frieda.fetchPhaseTime = 0.5;
        random.lenient = false;
        random.script({c.draw, 0.0}); // keep?, then keeps it 20 s
        run(1.0 / 30);
        random.lenient = true;
        // Draws left in the script are dropped, so they cannot turn up in later frames. The length
        // of keeping is only needed when she does keep the ball.
        random.values.clear();
        EXPECT_EQ(frieda.fetchPhase, c.after);
        if (c.after != Phase::keep)
            continue;
        EXPECT_TRUE(noted("Frieda keeps the ball"));
        run(19);
        EXPECT_EQ(frieda.anim, AnimKind::loaf);
        EXPECT_EQ(ball().heldBy, frieda.id);
        // The first frame, 19 s and 1.1 s add up to just over the 20 s drawn, so the ball is let
        // go within this run.
        run(1.1);
        EXPECT_FALSE(frieda.fetchPhase);
        EXPECT_FALSE(ball().heldBy);
        // It drops in front of her and rolls a little way on.
        run(3);
        EXPECT_TRUE(ball().resting());
        // The sign makes "in front" positive for both directions: facing left, a ball 50 points to
        // the left gives (-50) * (-1) = 50.
        double ahead = (ball().body.pos.x - frieda.pos.x) * (frieda.facingRight ? 1 : -1);
        EXPECT_GT(ahead, 10);
        EXPECT_LT(ahead, 90);
    }
}

TEST_F(Fetch, PickingUpAFetchingDogDropsTheBallWhereItIs) {
    Cat& rex = pet(400, "Rex", true);
    lay(ToyKind::ball, {0, 0});
    items->holdBall(rex.id);
    fetching(rex);
    rex.fetchPhase = Phase::carry;
    pets->context.pointer.location = {1200, 50};
    run(0.5);
    // The place is noted before the drag, in the middle of the run towards the pointer at 1200,
    // because the ball has to come down near here and not at the pointer.
    double x = rex.pos.x;
    rex.mouseDown({x, 20});
    rex.mouseDragged({x, 40});
    EXPECT_FALSE(rex.fetchPhase);
    EXPECT_FALSE(ball().heldBy);
    run(3);
    EXPECT_TRUE(ball().resting());
    EXPECT_NEAR(ball().body.pos.x, x, 90);
}

TEST_F(Fetch, TheUserTakingTheBallOrAnotherDogGettingItEndsTheChase) {
    Cat& rex = pet(300, "Rex", true);
    Cat& bella = pet(1000, "Bella", true);
    Toy& b = lay(ToyKind::ball, {600, 0});
    fetching(rex);
    run(0.2);
    items->holdBall(bella.id);
    run(1.0 / 30);
    EXPECT_FALSE(rex.fetchPhase);
    // Seeing another dog with the ball, the dog stops its fetch and gets two steps instead, a
    // pause and then a wag.
    ASSERT_EQ(rex.plan.size(), 2u);
    EXPECT_TRUE(step::isPose(rex.plan.front(), {AnimKind::idle}));
    EXPECT_TRUE(step::isPose(rex.plan.back(), {AnimKind::wag}));

    // A drag of the ball: every fetching dog looks round.
    b.heldBy.reset();
    fetching(rex);
    run(0.2);
    b.mouseDown({600, 5});
    b.mouseDragged({600, 30});
    EXPECT_FALSE(rex.fetchPhase);
    // The look round may still be waiting in the plan or may have become the current step already;
    // both are accepted.
    EXPECT_TRUE(step::isPose(rex.plan.empty() ? rex.current : std::optional<Step>{rex.plan.front()},
                             {AnimKind::lookAround}));
    b.mouseUp({600, 30});
}

TEST_F(Fetch, WhoIsSentAfterTheBall) {
    Cat& tired = pet(100, "Tired", true);
    Cat& keen = pet(200, "Keen", true);
    Cat& flying = pet(300, "Flying", true);
    Cat& waiting = pet(400, "Waiting", true);
    Cat& mia = pet(500, "Mia");
    // A dog in the air and one waiting at a flap are passed over, and their idle steps must stay
    // as they were.
    flying.support = Support::air();
    waiting.flapWaitSince = 0.0;
    tired.energy = 0.2;
    tired.affection = 0.2;
    keen.energy = 0.9;
    keen.affection = 0.9;
    mia.energy = 1; // looks with chance 0.6
    Toy& b = lay(ToyKind::ball, {900, 0});
    random.lenient = false;
    // scores of Tired and Keen, Tired follows (0.5 < 0.6) to 40 % of the way, its steps; Mia looks.
    random.script({0.5, 0.5, 0.0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.2, 0.5, 0.5, 0.5});
    DogFetch::thrown(b, pets->roster, random, false);
    random.lenient = true;
    EXPECT_TRUE(step::is<step::Fetch>(keen.plan.back()));
    ASSERT_EQ(tired.plan.size(), 4u);
    EXPECT_TRUE(step::is<step::Walk>(tired.plan[1]));
    // Tired starts at 100 and the ball is 800 points away, so it walks to 100 + 360 = 460 and
    // stops short of the ball.
    EXPECT_NEAR(std::get<step::Walk>(tired.plan[1]).x, 100 + 800 * 0.45, 1e-9);
    EXPECT_TRUE(step::isPose(tired.plan.back(), {AnimKind::wag}));
    EXPECT_TRUE(step::isPose(flying.current, {AnimKind::idle}));
    EXPECT_TRUE(step::isPose(waiting.current, {AnimKind::idle}));
    // A cat plays with a thrown ball through its yarn chase, and chasedToy tells that step which
    // toy is meant.
    EXPECT_TRUE(step::is<step::ChaseYarn>(mia.plan.back()));
    EXPECT_EQ(mia.chasedToy, ToyKind::ball);

    // Paused, or in a quiet call: nobody moves.
    keen.plan.clear();
    DogFetch::thrown(b, pets->roster, random, true);
    EXPECT_TRUE(keen.plan.empty());
}

TEST_F(Fetch, ASleepingDogGoesInAboutThreeThrowsOfTen) {
    Cat& rex = pet(300, "Rex", true);
    Toy& b = lay(ToyKind::ball, {900, 0});
    int sent = 0;
    for (int i = 0; i < 10; ++i) {
        // The dog is put back to sleep for each throw, since being sent in one round would leave
        // it awake for the next.
        rex.anim = AnimKind::sleep;
        rex.current = step::Pose{AnimKind::sleep, 100};
        rex.plan.clear();
        // The draws are 0.05, 0.15 and so on up to 0.95. With a chance of 0.3, only 0.05, 0.15 and
        // 0.25 send the dog.
        double u = (i + 0.5) / 10; // an even spread of draws
        random.script({u});
        DogFetch::thrown(b, pets->roster, random, false);
        random.values.clear();
        if (!rex.plan.empty() && step::is<step::Fetch>(rex.plan.back()))
            ++sent;
    }
    EXPECT_EQ(sent, 3);
}

TEST_F(Fetch, AThrowFromThePanelIsFetchedAndBroughtBack) {
    Cat& rex = pet(300, "Rex", true);
    pets->context.pointer.location = {200, 80};
    lay(ToyKind::ball, {600, 0});
    toys->throwBall(Point{200, 80});
    ASSERT_TRUE(runUntil([&] { return rex.fetchPhase == Phase::present; }, 40));
    EXPECT_NEAR(rex.pos.x, 200, 3);
    EXPECT_GE(rex.fetchThrows, 1);
    // rfind with position 0 tests only whether the first note starts with this text. The stamina
    // is left off because it is not scripted here.
    EXPECT_EQ(pets->roster.notes.front().rfind("Rex fetches the ball (throw 1 of ", 0), 0u);
}

} // namespace
} // namespace px::test
