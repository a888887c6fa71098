#include "app/senses/Greeter.h"
#include "SensesFixture.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/FakeSession.h"

#include <gtest/gtest.h>

using namespace px;
using px::test::RecordingPets;
using E = SessionEvent;

namespace {

// A user at a desk: the idle time is the time since their last input, and every step of the
// clock moves the main queue and the wall clock together.
struct GreeterTest : ::testing::Test {
    FakeEnvironment environment;
    FakeMediaClock media{1000};
    VirtualMainQueue queue{&media};
    FakeWallClock wall{1'800'000'000};
    FakeSession session;
    RecordingPets pets;
    std::vector<std::string> notes;
    Greeter greeter{
        {session, queue, wall, environment, [this](std::string_view t) { notes.emplace_back(t); }}};
    double lastInput = wall.now();

    GreeterTest() {
        greeter.setPets(&pets);
        greeter.start();
    }

    // Time passes without input, in small steps.
    void pass(double seconds) {
        for (double left = seconds; left > 1e-9;) {
            double dt = std::min(0.25, left);
            wall.advance(dt);
            session.idle = wall.now() - lastInput;
            queue.advance(dt);
            left -= dt;
        }
    }
    void input() {
        lastInput = wall.now();
        session.idle = 0;
    }
    // The user works: input all the time.
    void work(double seconds) {
        for (double left = seconds; left > 1e-9;) {
            double dt = std::min(0.25, left);
            input();
            pass(dt);
            left -= dt;
        }
    }
    void send(E e) { session.send(e); }
};

} // namespace

TEST_F(GreeterTest, LockForTenMinutesThenUnlockGreetsOnce) {
    send(E::locked);
    pass(600);
    input();
    send(E::unlocked);
    EXPECT_EQ(notes, std::vector<std::string>{"greeting after 600 s"});
    EXPECT_TRUE(pets.greetings.empty()); // the greeting follows 0.6 s later
    pass(0.5);
    EXPECT_TRUE(pets.greetings.empty());
    pass(0.1);
    ASSERT_EQ(pets.greetings.size(), 1u);
    EXPECT_NEAR(pets.greetings[0], 600, 1e-6);

    // a second unlock (the lock hint and the unlock signal both arrive) greets nobody again
    send(E::unlocked);
    pass(30);
    EXPECT_EQ(pets.greetings.size(), 1u);
}

TEST_F(GreeterTest, ShortAbsencesGreetNobody) {
    struct Case {
        const char* what;
        std::function<void(GreeterTest&)> run;
    };
    std::vector<Case> cases = {
        {"locked for two minutes",
         [](GreeterTest& t) {
             t.send(E::locked);
             t.pass(120);
             t.input();
             t.send(E::unlocked);
         }},
        {"displays asleep for four minutes, then a key",
         [](GreeterTest& t) {
             t.send(E::displaysAsleep);
             t.pass(240);
             t.input();
             t.send(E::displaysAwake);
         }},
        {"idle for four minutes, then the mouse",
         [](GreeterTest& t) {
             t.pass(240);
             t.input();
         }},
    };
    for (auto& c : cases) {
        c.run(*this);
        pass(10);
        EXPECT_TRUE(notes.empty()) << c.what;
        EXPECT_TRUE(pets.greetings.empty()) << c.what;
        EXPECT_FALSE(greeter.awaySince()) << c.what;
    }
}

TEST_F(GreeterTest, SleepAndWakeAtALockedScreenWaitForTheUnlock) {
    send(E::locked);
    pass(200);
    send(E::displaysAsleep);
    pass(200);
    send(E::sleeping); // a later sleep keeps the lock's start
    pass(400);
    input(); // a key wakes the machine and the displays, at the lock screen
    send(E::woke);
    send(E::displaysAwake);
    pass(10);
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(greeter.screenLocked());
    EXPECT_FALSE(greeter.asleep());

    // typing the password at the lock screen is input too: still nobody greets
    pass(20);
    input();
    pass(20);
    EXPECT_TRUE(pets.greetings.empty());

    input();
    send(E::unlocked);
    pass(1);
    EXPECT_EQ(notes, std::vector<std::string>{"greeting after 850 s"});
    ASSERT_EQ(pets.greetings.size(), 1u);
    pass(60);
    EXPECT_EQ(pets.greetings.size(), 1u);
}

TEST_F(GreeterTest, IdleAbsenceCountsFromTheLastInput) {
    pass(420); // seven minutes without input
    EXPECT_TRUE(greeter.awaySince());
    EXPECT_NEAR(*greeter.awaySince(), lastInput, 1e-6);
    double awayStart = lastInput;
    double back = wall.now();
    work(5.7); // the next check sees the input, and the pets greet 0.6 s later
    ASSERT_EQ(pets.greetings.size(), 1u);
    double seen = pets.greetings[0];
    EXPECT_GE(seen, back - awayStart);
    EXPECT_LE(seen, back - awayStart + 5.01);
    EXPECT_EQ(notes, std::vector<std::string>{"greeting after " + std::to_string(int(seen)) + " s"});
}

TEST_F(GreeterTest, WakeWithoutInputWaitsForTheUser) {
    send(E::displaysAsleep);
    pass(600);
    send(E::displaysAwake); // woken by something other than the user
    pass(10);
    EXPECT_TRUE(pets.greetings.empty());
    EXPECT_TRUE(greeter.asleep());
    pass(100);
    work(6); // the user comes: the idle check sees it
    EXPECT_EQ(pets.greetings.size(), 1u);
    EXPECT_FALSE(greeter.asleep());
}

TEST_F(GreeterTest, WakeWithInputAtAnUnlockedScreenGreets) {
    send(E::sleeping);
    pass(900);
    input();
    send(E::woke);
    pass(2.5 + 0.6);
    ASSERT_EQ(pets.greetings.size(), 1u);
    EXPECT_NEAR(pets.greetings[0], 901.25, 1.3);
}

TEST_F(GreeterTest, MinimumAbsenceFromTheEnvironment) {
    struct Case {
        std::optional<std::string> value;
        double minAway;
    };
    for (auto& c : std::vector<Case>{{"5", 5},
                                     {"0.5", 0.5},
                                     {std::nullopt, 300},
                                     {"soon", 300},
                                     {"-5", 300},
                                     {"nan", 300},
                                     {"inf", 300},
                                     {"1e12", 300}}) {
        if (c.value)
            environment.values["PX_GREET_MIN"] = *c.value;
        else
            environment.values.erase("PX_GREET_MIN");
        EXPECT_EQ(greeter.minAway(), c.minAway) << c.value.value_or("(unset)");
    }

    environment.values["PX_GREET_MIN"] = "5";
    pass(10);
    work(5.7);
    EXPECT_EQ(pets.greetings.size(), 1u);
}

TEST_F(GreeterTest, NoIdleTimeKnownMeansOnlyLockAndUnlockCount) {
    session.idle.reset();
    greeter.checkIdle();
    send(E::locked);
    wall.advance(700);
    send(E::unlocked);
    pass(1);
    EXPECT_EQ(pets.greetings.size(), 1u);
}
