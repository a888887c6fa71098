/*
 * Checks how AppSettings loads, limits and saves its record, on a store in memory and a queue that
 * runs only when told to. A write with set() changes values() at once and leaves the save to the
 * queue, so a test must call queue.runPending() or flush() before it looks at the stored record.
 * Calling open() again on the same store plays the part of a relaunch and shows what survived.
 * Several tests put a damaged or old record in the store first and then watch both the loaded
 * values and what the next save leaves behind.
 */
#include "app/core/AppSettings.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/MemoryDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace px;
using nlohmann::json;

namespace {

// The store and the queue belong to the fixture, so they outlive every AppSettings a test opens,
// and each test starts with a new, empty pair.
struct SettingsFixture : ::testing::Test {
    MemoryDefaults defaults;
    VirtualMainQueue queue;

    std::unique_ptr<AppSettings> open() { return std::make_unique<AppSettings>(defaults, queue); }
    void store(json record) { defaults.set(AppSettings::key, std::move(record)); }
    // Needs a stored record, since the result is dereferenced unchecked. It returns a copy, so a
    // test must call it again after a later save.
    json saved() { return *defaults.value(AppSettings::key); }
};

} // namespace

TEST_F(SettingsFixture, FirstLaunchHasNoCatsAndAllDefaults) {
    auto s = open();
    EXPECT_TRUE(s->values().cats.empty());
    SettingsValues expected;
    EXPECT_EQ(s->values(), expected);
    EXPECT_FALSE(defaults.contains(AppSettings::key)); // nothing saved at creation
}

// The welcomed mark tells a lost record from a first launch. With it set, a missing record and a
// record without the "cats" key both give the three default cats.
TEST_F(SettingsFixture, WelcomedUserWhoseRecordLostItsCatsGetsTheDefaultThree) {
    defaults.set(AppSettings::welcomedKey, true);
    EXPECT_EQ(open()->values().cats, CatProfile::defaults());

    store(json{{"scale", 2.0}});
    EXPECT_EQ(open()->values().cats.size(), 3u);

    // An empty list is a choice, not a loss.
    store(json{{"cats", json::array()}});
    EXPECT_TRUE(open()->values().cats.empty());
}

// The old key is only a fallback for whichever of the two new keys is missing, and it is dropped
// at the next save.
TEST_F(SettingsFixture, OldSingleBowlSwitchFillsMissingBowlKeys) {
    store(json{{"foodBowl", false}});
    auto s = open();
    EXPECT_FALSE(s->values().catBowl);
    EXPECT_FALSE(s->values().dogBowl);
    // Any write saves the whole record, so changing the speed is enough to store the two bowl keys
    // derived from the old one.
    s->set(&SettingsValues::speed, 1.5);
    queue.runPending();
    auto j = saved();
    EXPECT_EQ(j["catBowl"], false);
    EXPECT_EQ(j["dogBowl"], false);
    EXPECT_FALSE(j.contains("foodBowl"));

    // Here "catBowl" has its own value and keeps it, while "dogBowl" is missing and takes the
    // false of the old switch.
    store(json{{"catBowl", true}, {"foodBowl", false}});
    auto t = open();
    EXPECT_TRUE(t->values().catBowl);
    EXPECT_FALSE(t->values().dogBowl);
}

// willChange fires for each write, onChange once for the whole turn, together with the single
// save.
TEST_F(SettingsFixture, ManyWritesInOneTurnGiveOneSaveAndOneChange) {
    auto s = open();
    int changes = 0, announced = 0;
    s->onChange = [&] { ++changes; };
    auto c = s->willChange.connect([&] { ++announced; });
    // Counted from here so that only writes made by the save are measured.
    int before = defaults.writes;
    for (int i = 0; i < 10; ++i)
        s->set(&SettingsValues::scale, 2.0 + i * 0.1);
    // The values have changed ten times by now, but nobody is told before the queue runs.
    EXPECT_EQ(changes, 0);
    queue.runPending();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(announced, 10);
    EXPECT_EQ(defaults.writes - before, 1);
    // The last write wins: i = 9 gives 2.0 + 0.9 = 2.9.
    EXPECT_DOUBLE_EQ(saved()["scale"].get<double>(), 2.9);

    // A write after the save schedules a new one.
    s->set(&SettingsValues::hunger, false);
    queue.runPending();
    EXPECT_EQ(changes, 2);
}

// Pausing goes through the normal path of save and change, but its key is left out of the record,
// so a relaunch always starts unpaused.
TEST_F(SettingsFixture, PausedSavesButIsNeverStored) {
    auto s = open();
    int changes = 0;
    s->onChange = [&] { ++changes; };
    s->set(&SettingsValues::paused, true);
    queue.runPending();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(saved().contains("paused"));
    EXPECT_FALSE(open()->values().paused);
}

TEST_F(SettingsFixture, TheScreensScaleMultipliesThePetScaleAndIsNeverStored) {
    auto s = open();
    int changes = 0;
    s->onChange = [&] { ++changes; };
    s->setScreenScale(1); // the scale a fresh record already has: no write, no change
    queue.runPending();
    EXPECT_EQ(changes, 0);
    // There is no record at all yet, which shows that the call did not even schedule a save.
    EXPECT_FALSE(defaults.value(AppSettings::key));

    struct Case {
        double given, screenScale;
    };
    // The scale is kept within 1 to 4 and NaN becomes 1. The last row returns to 2 so that the
    // checks after the loop start from a known value.
    const Case cases[] = {
        {2, 2}, {1.5, 1.5}, {0.5, 1}, {0, 1}, {9, 4}, {std::numeric_limits<double>::quiet_NaN(), 1}, {2, 2},
    };
    for (const auto& c : cases) {
        s->setScreenScale(c.given);
        EXPECT_DOUBLE_EQ(s->values().screenScale, c.screenScale) << c.given;
        // The pet scale is still its default of 3, so 1.5 gives 4.5 and the 9 that was cut to 4
        // gives 12.
        EXPECT_DOUBLE_EQ(s->values().pixelScale(), 3 * c.screenScale) << c.given;
    }
    s->set(&SettingsValues::scale, 2.0);
    // Pet scale 2 times the screen scale 2 left by the last row.
    EXPECT_DOUBLE_EQ(s->values().pixelScale(), 4);
    queue.runPending();
    EXPECT_EQ(changes, 1); // the pets are told, like after any write
    EXPECT_FALSE(saved().contains("screenScale"));
    EXPECT_DOUBLE_EQ(saved()["scale"], 2);
    EXPECT_DOUBLE_EQ(open()->values().screenScale, 1);
}

TEST_F(SettingsFixture, SavedRecordLeavesOutUnchosenStylesAndThePauseSwitch) {
    auto s = open();
    s->set(&SettingsValues::cats, CatProfile::defaults());
    queue.runPending();
    auto j = saved();
    // 31 keys, less the read-only "foodBowl" and the three styles nobody chose.
    EXPECT_EQ(j.size(), 27u);
    for (auto k : {"catBowlStyle", "dogBowlStyle", "fountainStyle", "foodBowl", "paused"})
        EXPECT_FALSE(j.contains(k)) << k;
    // A style gets its key as soon as one is chosen.
    s->set(&SettingsValues::fountainStyle, std::optional<std::string>("steel"));
    queue.runPending();
    EXPECT_EQ(saved()["fountainStyle"], "steel");
    EXPECT_TRUE(saved()["quietFrom"].is_number_integer());

    auto reopened = open();
    EXPECT_EQ(reopened->values().cats, CatProfile::defaults());
    EXPECT_EQ(reopened->values().fountainStyle, "steel");
}

// One wrong type costs only its own key: "big" gives the default scale of 3.0, while the speed,
// the sounds and the cats next to it are read as stored.
TEST_F(SettingsFixture, MistypedKeyFallsBackAloneAndTheOriginalIsKept) {
    auto cats = json::array({toJson(CatProfile::defaults()[0]), toJson(CatProfile::defaults()[1])});
    json record{{"cats", cats}, {"scale", "big"}, {"speed", 2.0}, {"catSounds", false}};
    store(record);
    auto s = open();
    EXPECT_EQ(s->values().cats.size(), 2u);
    EXPECT_DOUBLE_EQ(s->values().scale, 3.0);
    EXPECT_DOUBLE_EQ(s->values().speed, 2.0);
    EXPECT_FALSE(s->values().catSounds);
    // Loading leaves the store alone. The copy of the original is written with the first save,
    // which is when the record would otherwise be lost.
    EXPECT_FALSE(defaults.contains(AppSettings::unreadableKey));

    s->set(&SettingsValues::hunger, false);
    queue.runPending();
    auto kept = defaults.string(AppSettings::unreadableKey);
    ASSERT_TRUE(kept);
    // The copy is JSON text of the entire original record, including the keys that could be read.
    EXPECT_EQ(json::parse(*kept), record);
    EXPECT_EQ(saved()["cats"].size(), 2u);
}

// A pattern name this build does not know makes the whole profile unreadable, but not the list
// around it.
TEST_F(SettingsFixture, UnreadableProfileIsSkippedAndTheOthersKept) {
    auto bad = toJson(CatProfile::defaults()[1]);
    bad["appearance"]["pattern"] = "stripes-from-the-future";
    store(json{
        {"cats", json::array({toJson(CatProfile::defaults()[0]), bad, toJson(CatProfile::defaults()[2])})}});
    auto s = open();
    ASSERT_EQ(s->values().cats.size(), 2u);
    // The third profile moves up into the place of the skipped one.
    EXPECT_EQ(s->values().cats[1].id, "wumbi");
    // The switch is already false, yet the write still schedules a save, and that save is what
    // stores the copy.
    s->set(&SettingsValues::paused, false);
    queue.runPending();
    EXPECT_TRUE(defaults.contains(AppSettings::unreadableKey));
}

TEST_F(SettingsFixture, RecordStoredAsJsonTextIsRead) {
    // Older writers kept the record as bytes of JSON text.
    defaults.set(AppSettings::key, json{{"speed", 0.5}, {"cats", json::array()}}.dump());
    EXPECT_DOUBLE_EQ(open()->values().speed, 0.5);
    // Text that does not parse gives defaults throughout and is kept letter for letter, so it can
    // be compared directly.
    defaults.set(AppSettings::key, std::string("{not json"));
    auto s = open();
    EXPECT_DOUBLE_EQ(s->values().speed, 1.0);
    s->set(&SettingsValues::speed, 1.0);
    queue.runPending();
    EXPECT_EQ(defaults.string(AppSettings::unreadableKey), "{not json");
}

// Loading and writing use the same limits: scale 1 to 8, speed 0.1 to 4, hunger pace 0 to 4,
// volume 0 to 1 and the quiet hours 0 to 23.
TEST_F(SettingsFixture, NumbersAreClampedOnLoadAndOnWrite) {
    store(json{{"scale", 0},
               {"speed", 99},
               {"hungerPace", -1},
               {"soundVolume", 1.5},
               {"quietFrom", 30},
               {"quietTo", -4}});
    auto s = open();
    EXPECT_DOUBLE_EQ(s->values().scale, 1);
    EXPECT_DOUBLE_EQ(s->values().speed, 4);
    EXPECT_DOUBLE_EQ(s->values().hungerPace, 0);
    EXPECT_DOUBLE_EQ(s->values().soundVolume, 1);
    EXPECT_EQ(s->values().quietFrom, 23);
    EXPECT_EQ(s->values().quietTo, 0);

    struct Case {
        // A pointer to member lets one loop write different fields. It fits only the double
        // fields, so the hour is tried separately below.
        double SettingsValues::*field;
        double written, expected;
    } cases[] = {
        {&SettingsValues::scale, std::numeric_limits<double>::quiet_NaN(), 3.0},
        {&SettingsValues::scale, 9, 8},
        {&SettingsValues::speed, 0.0, 0.1},
        {&SettingsValues::speed, std::numeric_limits<double>::infinity(), 1.0},
        {&SettingsValues::hungerPace, 5, 4},
        {&SettingsValues::soundVolume, -0.2, 0},
        {&SettingsValues::soundVolume, 0.4, 0.4},
    };
    // NaN and infinity fall back to the field's default instead of a limit: an infinite speed
    // gives 1.0, not 4, whereas a finite 99 is cut to 4.
    for (auto& c : cases) {
        s->set(c.field, c.written);
        EXPECT_DOUBLE_EQ(s->values().*c.field, c.expected) << c.written;
    }
    s->set(&SettingsValues::quietTo, 24);
    EXPECT_EQ(s->values().quietTo, 23);
}

// A flush leaves its scheduled step in the queue. That step must notice that the save is done, or
// the record would be written twice.
TEST_F(SettingsFixture, FlushWritesAPendingSaveAtOnce) {
    auto s = open();
    s->set(&SettingsValues::chaseMouse, false);
    EXPECT_TRUE(s->savePending());
    s->flush();
    EXPECT_FALSE(s->savePending());
    EXPECT_EQ(saved()["chaseMouse"], false);
    int before = defaults.writes;
    queue.runPending(); // the scheduled step finds nothing left to do
    EXPECT_EQ(defaults.writes, before);
}
