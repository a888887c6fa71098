/*
 * Exercises how a period away becomes an end time, what of it is stored, and how it ends. The
 * controller takes its time, storage, queue and pet whereabouts from fakes in one fixture, and
 * reports back through two callbacks that fill `updates` and `stops`. Expiry takes two steps here:
 * a test moves the wall clock, then calls check(). The hot key goes through the queue, so its
 * effect shows once the queue has run.
 */
#include "app/world/AwayController.h"
#include "app/world/Whereabouts.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/FakeHotKey.h"
#include "platform/fake/MemoryDefaults.h"

#include <gtest/gtest.h>

namespace px::test {
namespace {

class SomePlaces final : public Whereabouts {
  public:
    std::optional<PlacesStatus> known;
    std::optional<PlacesStatus> status() const override { return known; }
};

struct Away : ::testing::Test {
    MemoryDefaults defaults;
    FakeWallClock wall;
    FakeMediaClock media{0};
    VirtualMainQueue queue{&media};
    SomePlaces places;
    std::vector<bool> updates;
    int stops = 0;
    // Declared last because members are built in order: the controller is handed the fakes above,
    // and its callbacks write to `updates` and `stops`.
    AwayController away{{defaults, wall, queue, places,
                         [this](bool animated) { updates.push_back(animated); }, [this] { ++stops; }}};
};

TEST_F(Away, RemainingTexts) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Minutes round up, so 59 min 30 s counts as 60 and reads "1 Std. 0 Min.". The longer periods
    // go to the nearest hour: 130 min is 2.17 h and gives 2, 150 min is 2.5 h and gives 3.
    for (Case c : {Case{30, "noch 1 Min."},
                   {90, "noch 2 Min."},
                   {59 * 60, "noch 59 Min."},
                   {59 * 60 + 30, "noch 1 Std. 0 Min."},
                   {90 * 60, "noch 1 Std. 30 Min."},
                   {150 * 60, "noch 3 Std."},
                   {130 * 60, "noch 2 Std."},
                   {0, "noch 1 Min."}})
        EXPECT_EQ(AwayController::remainingText(c.seconds), c.text) << c.seconds;
    EXPECT_FALSE(away.remainingText());
    away.send(45);
    EXPECT_EQ(away.remainingText(), "noch 45 Min.");
}

TEST_F(Away, APeriodLastsAtMostADayAndTheLengthAskedForIsKept) {
    // 2000 minutes exceed the 1440 of a day: the end is capped, while the stored length stays
    // 2000.
    away.send(2000);
    EXPECT_EQ(defaults.number(AwayController::minutesKey), 2000);
    EXPECT_DOUBLE_EQ(*away.until, wall.now() + 24 * 3600);
    EXPECT_DOUBLE_EQ(*defaults.number(AwayController::untilKey), wall.now() + 24 * 3600);
    EXPECT_EQ(updates, std::vector<bool>{true});
    EXPECT_EQ(stops, 1);
    wall.advance(24 * 3600);
    // Reaching the end exactly already counts as over.
    away.check();
    EXPECT_FALSE(away.isAway());
    EXPECT_FALSE(defaults.contains(AwayController::untilKey));
    EXPECT_EQ(updates, (std::vector<bool>{true, true}));
}

TEST_F(Away, TheMenuWithoutANumberStartsTheLastLength) {
    away.sendAway(std::nullopt);
    EXPECT_DOUBLE_EQ(*away.until, wall.now() + 30 * 60);
    away.comeBack();
    away.sendAway(12);
    away.comeBack();
    // comeBack() leaves the stored length alone, so the 12 replaces the initial 30 minutes.
    away.sendAway(std::nullopt);
    EXPECT_DOUBLE_EQ(*away.until, wall.now() + 12 * 60);
}

TEST_F(Away, NobodyIsSentOutWhenPresencePlacesEveryPetElsewhere) {
    places.known = PlacesStatus{{}, {{"a", PetPlace::onDevice("phone")}}, {}, {}};
    // The only known pet is on another device, so the request is refused before even the length is
    // stored.
    away.send(10);
    EXPECT_FALSE(away.isAway());
    EXPECT_FALSE(defaults.contains(AwayController::minutesKey));
    // a status that knows no pets says nothing
    places.known = PlacesStatus{};
    away.send(10);
    EXPECT_TRUE(away.isAway());
}

TEST_F(Away, ARestartRestoresARunningPeriodCappedAtADay) {
    struct Case {
        double storedIn; // seconds from now
        std::optional<double> until;
    };
    for (Case c : {Case{600, 600.0}, {10 * 24 * 3600, 24 * 3600.0}, {-5, std::nullopt}}) {
        defaults.set(AwayController::untilKey, wall.now() + c.storedIn);
        updates.clear();
        // A second controller over the same defaults plays the restart. It has neither a stop
        // callback nor a hot key.
        AwayController restarted{
            {defaults, wall, queue, places, [this](bool a) { updates.push_back(a); }, nullptr}};
        restarted.start(nullptr);
        if (c.until) {
            ASSERT_TRUE(restarted.until);
            EXPECT_DOUBLE_EQ(*restarted.until, wall.now() + *c.until);
            EXPECT_DOUBLE_EQ(*defaults.number(AwayController::untilKey), wall.now() + *c.until);
            EXPECT_EQ(updates, std::vector<bool>{false}); // out at once, no walking
        } else {
            // An end already past is erased without an update, as nobody was out.
            EXPECT_FALSE(restarted.isAway());
            EXPECT_FALSE(defaults.contains(AwayController::untilKey));
            EXPECT_TRUE(updates.empty());
        }
    }
}

TEST_F(Away, TheHotKeyStartsAndEndsAPeriodOnTheMainQueue) {
    FakeHotKey key;
    away.start(&key);
    ASSERT_TRUE(key.installed());
    key.press();
    EXPECT_FALSE(away.isAway()); // not inside the key's event
    queue.runPending();
    EXPECT_TRUE(away.isAway());
    key.press();
    queue.runPending();
    EXPECT_FALSE(away.isAway());
    EXPECT_EQ(updates, (std::vector<bool>{true, true}));
}

} // namespace
} // namespace px::test
