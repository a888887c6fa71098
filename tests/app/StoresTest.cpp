/*
 * Checks how needs, affection, gifts and hidden dogs are kept in a defaults store, and how a
 * visibility change finds the cat or dog it belongs to. Some tests write raw JSON under a store's
 * key and read it through the store; others save through the store and compare the JSON, so
 * together they pin the saved format. Clocks and environment variables are fakes set by hand,
 * which makes catching up for elapsed time and the overrides exact. Damaged values are fed in on
 * purpose, since a store has to cope with whatever lies under its key.
 */
#include "app/core/AffectionStore.h"
#include "app/core/AppSettings.h"
#include "app/core/DogStore.h"
#include "app/core/GiftCollection.h"
#include "app/core/NeedsStore.h"
#include "app/core/PetVisibility.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "kit/core/Random.h"
#include "platform/fake/MemoryDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace px;
using nlohmann::json;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

struct NeedsFixture : ::testing::Test {
    MemoryDefaults defaults;
    FakeWallClock wall{1'800'000'000.0};
    // Differs from the wall clock so that a test can tell which of the two a time came from:
    // entries carry wall time, lastSave media time.
    FakeMediaClock media{500.0};
    Random random{7};
    FakeEnvironment env;
    NeedsStore store{defaults, wall, media, random, env};

    // Writes past the store, straight into the defaults, and merges into what is there, so several
    // pets can be prepared one after the other.
    void saved(const std::string& id, json entry) {
        auto d = defaults.value(NeedsStore::key).value_or(json::object());
        d[id] = std::move(entry);
        defaults.set(NeedsStore::key, d);
    }
    // True when restore drew nothing from the random source.
    template <class F> bool drawsNothing(F&& f) {
        // The copy has the same state as the source. If f drew nothing, both give the same next
        // number; that comparison itself moves the shared source on by one.
        Random before = random;
        f();
        return before.unit() == random.unit();
    }
};

} // namespace

TEST_F(NeedsFixture, SavedNeedsCatchUpForTheTimeAwayWithinFourHours) {
    // Rates are growth per second for hunger, thirst and bladder. An hour adds 0.00002 x 3600 =
    // 0.072, 0.0002 x 3600 = 0.72 and 0.00005 x 3600 = 0.18. Four hours, 14400 s, is the longest
    // time counted: 0.288 for hunger, 2.88 for thirst, which is held at 1, and 0.72 for bladder.
    const NeedRates rates{0.00002, 0.0002, 0.00005};
    const double now = wall.now();
    struct Case {
        const char* what;
        json entry;
        Needs expected;
    };
    // An entry is hunger, wall time, thirst, bladder, so the time sits second. A shorter entry
    // with two or three numbers still gives hunger, here 1000 s x 0.00002 = 0.02 more, while the
    // other two needs start at 0 and do not grow for the time away.
    const Case cases[] = {
        {"an hour ago", {0.2, now - 3600, 0.1, 0.3}, {0.2 + 0.072, 0.1 + 0.72, 0.3 + 0.18}},
        {"ten hours ago: four hours", {0.1, now - 36000, 0.0, 0.0}, {0.1 + 0.288, 1.0, 0.72}},
        {"months away: four hours", {0.0, now - 8e6, 0.0, 0.0}, {0.288, 1.0, 0.72}},
        {"saved in the future (clock set back): none", {0.4, now + 5000, 0.2, 0.1}, {0.4, 0.2, 0.1}},
        {"need passing 1 is held at 1", {0.95, now - 3600, 0.9, 0.99}, {1.0, 1.0, 1.0}},
        {"two numbers: hunger only", {0.3, now - 1000}, {0.3 + 0.02, 0, 0}},
        {"three numbers: hunger only", {0.3, now - 1000, 0.5}, {0.3 + 0.02, 0, 0}},
        {"stored outside 0..1 is held in", {-0.5, now, 7.0, -2.0}, {0, 1, 0}},
        {"a broken thirst is ignored, the rest kept", {0.3, now, nullptr, 0.4}, {0.3, 0, 0.4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saved("p", c.entry);
        Needs n;
        // A usable entry must not touch the random source, even where parts of it are missing or
        // broken.
        EXPECT_TRUE(drawsNothing([&] { n = store.restore("p", rates); }));
        EXPECT_NEAR(n.hunger, c.expected.hunger, 1e-9);
        EXPECT_NEAR(n.thirst, c.expected.thirst, 1e-9);
        EXPECT_NEAR(n.bladder, c.expected.bladder, 1e-9);
    }
}

TEST_F(NeedsFixture, NeedSwitchedOffDoesNotGrowWhileAway) {
    saved("p", {0.2, wall.now() - 7200, 0.3, 0.4});
    // Only thirst has a rate: 0.3 + 7200 x 0.0001 = 1.02, held at 1. The needs with rate 0 come
    // back exactly as saved.
    auto n = store.restore("p", {0, 0.0001, 0});
    EXPECT_DOUBLE_EQ(n.hunger, 0.2);
    EXPECT_NEAR(n.thirst, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(n.bladder, 0.4);
}

TEST_F(NeedsFixture, PetWithoutUsableEntryStartsWithRandomNeeds) {
    const double now = wall.now();
    // Hunger and time both have to be finite numbers in a list; otherwise the whole entry counts
    // as absent. The null stands for no entry and must come first, because a later entry stays
    // under "p" until the next one replaces it.
    const json unusable[] = {json(),
                             json::array({0.5}),
                             json::array({notANumber, now}),
                             json::array({0.5, infinity}),
                             json::array({"0.5", now}),
                             json("x")};
    for (const auto& entry : unusable) {
        SCOPED_TRACE(entry.dump());
        if (!entry.is_null())
            saved("p", entry);
        // Repeated because the values are random: each round must stay within the ranges. The
        // rates of 1 a second would show at once if growth were added to a fresh start.
        for (int i = 0; i < 50; ++i) {
            auto n = store.restore("p", {1, 1, 1});
            EXPECT_GE(n.hunger, 0.15);
            EXPECT_LE(n.hunger, 0.5);
            EXPECT_GE(n.thirst, 0.1);
            EXPECT_LE(n.thirst, 0.4);
            EXPECT_GE(n.bladder, 0.1);
            EXPECT_LE(n.bladder, 0.5);
        }
    }
    // Draws are hunger, thirst, bladder in that order.
    Random replay = random;
    // The copy taken before the call repeats the same draws, so exact equality also pins their
    // order. Swapping two draws would change the values.
    auto n = store.restore("nobody", {});
    EXPECT_EQ(n.hunger, replay.rnd(0.15, 0.5));
    EXPECT_EQ(n.thirst, replay.rnd(0.1, 0.4));
    EXPECT_EQ(n.bladder, replay.rnd(0.1, 0.5));
}

TEST_F(NeedsFixture, OverridesApplyLastAndOnlyWithFiniteNumbers) {
    saved("p", {0.3, wall.now(), 0.2, 0.1});
    struct Case {
        std::map<std::string, std::string> vars;
        Needs expected;
    };
    // The parts of PX_NEEDS that are no finite number drop out first, and the rest fill hunger,
    // thirst and bladder in turn: "0.9,x,0.2" sets hunger 0.9 and thirst 0.2 and leaves the saved
    // bladder 0.1. A fourth number has no place to go. PX_HUNGER counts only when PX_NEEDS is not
    // set at all, and a trailing blank is enough to make it unreadable.
    const Case cases[] = {
        {{{"PX_NEEDS", "0.9,x,0.2"}}, {0.9, 0.2, 0.1}},
        {{{"PX_NEEDS", ",,0.7,,"}}, {0.7, 0.2, 0.1}},
        {{{"PX_NEEDS", "1,2,3,4"}}, {1, 2, 3}}, // not clamped
        {{{"PX_NEEDS", "nan,inf,0.5"}}, {0.5, 0.2, 0.1}},
        {{{"PX_NEEDS", "0,5"}}, {0, 5, 0.1}}, // a comma parts numbers, even in German
        {{{"PX_NEEDS", "0.6"}, {"PX_HUNGER", "0.1"}}, {0.6, 0.2, 0.1}},
        {{{"PX_NEEDS", ""}, {"PX_HUNGER", "0.1"}}, {0.3, 0.2, 0.1}}, // set, though empty
        {{{"PX_HUNGER", "0.8"}}, {0.8, 0.2, 0.1}},
        {{{"PX_HUNGER", "-0.5"}}, {-0.5, 0.2, 0.1}},
        {{{"PX_HUNGER", "0.8 "}}, {0.3, 0.2, 0.1}},
        {{{"PX_HUNGER", "inf"}}, {0.3, 0.2, 0.1}},
        {{{"PX_HUNGER", "NaN"}}, {0.3, 0.2, 0.1}},
    };
    for (const auto& c : cases) {
        // Replaces all variables, so nothing carries over from the case before.
        env.values = c.vars;
        SCOPED_TRACE(json(c.vars).dump());
        EXPECT_EQ(store.restore("p", {}), c.expected);
    }
    // A pet without an entry: the overrides replace the random values.
    env.values = {{"PX_NEEDS", "0.25,0.5"}};
    auto n = store.restore("new", {});
    EXPECT_EQ(n.hunger, 0.25);
    EXPECT_EQ(n.thirst, 0.5);
    // Two numbers reach only hunger and thirst; bladder keeps its random start of at least 0.1.
    EXPECT_GE(n.bladder, 0.1);
}

TEST_F(NeedsFixture, SaveWritesEveryPetWithOneTimeAndKeepsOthers) {
    saved("gone", {0.5, 123.0, 0.5, 0.5});
    saved("odd", "not a list");
    defaults.set("Purrmanorix.other", 1);
    // 0 means that nothing has been saved yet.
    EXPECT_EQ(store.lastSave(), 0);
    store.save({{"a", {0.1, 0.2, 0.3}}, {"b", {0.4, 0.5, 0.6}}});
    auto d = *defaults.value(NeedsStore::key);
    EXPECT_EQ(d["a"], json::array({0.1, wall.now(), 0.2, 0.3}));
    EXPECT_EQ(d["b"], json::array({0.4, wall.now(), 0.5, 0.6}));
    // A pet that is not part of this save keeps its old time as well as its values, and even an
    // entry of the wrong shape is left alone.
    EXPECT_EQ(d["gone"], json::array({0.5, 123.0, 0.5, 0.5}));
    EXPECT_EQ(d["odd"], "not a list");
    EXPECT_EQ(store.lastSave(), media.now());

    // Read back an hour later: caught up from the saved time.
    wall.advance(3600);
    auto n = store.restore("a", {0.0001, 0, 0});
    // 0.1 + 3600 x 0.0001 = 0.46. Thirst has rate 0 and so comes back unchanged.
    EXPECT_NEAR(n.hunger, 0.46, 1e-9);
    EXPECT_EQ(n.thirst, 0.2);

    // A value of another type under the key is replaced, not merged into.
    defaults.set(NeedsStore::key, json::array({1, 2}));
    store.save({{"a", {}}});
    EXPECT_EQ(defaults.value(NeedsStore::key)->size(), 1u);
}

namespace {

// Affection is saved per pet as the value and the wall time, and drifts toward a baseline worked
// out from the personality.
struct AffectionFixture : ::testing::Test {
    MemoryDefaults defaults;
    FakeWallClock wall;
    FakeEnvironment env;
    AffectionStore store{defaults, wall, env};

    static constexpr double day = 86400;
    // sociability 0.5, shyness 0.4: baseline 0.31
    Personality balanced = Personality::balanced();
};

} // namespace

TEST_F(AffectionFixture, BaselineFollowsThePersonalityWithinItsRange) {
    const auto& cats = CatProfile::defaults();
    // Stops here if the list has another length, since the lines below index it.
    ASSERT_EQ(cats.size(), 3u);
    EXPECT_NEAR(AffectionStore::baseline(cats[0].personality), 0.355, 1e-9);
    EXPECT_NEAR(AffectionStore::baseline(cats[1].personality), 0.2875, 1e-9);
    EXPECT_NEAR(AffectionStore::baseline(cats[2].personality), 0.415, 1e-9);
    EXPECT_NEAR(AffectionStore::baseline(balanced), 0.31, 1e-12);
    // The shyest and least sociable personality gives 0.1, the opposite one 0.5.
    EXPECT_EQ(AffectionStore::baseline({.shyness = 1, .sociability = 0}), 0.1);
    EXPECT_EQ(AffectionStore::baseline({.shyness = 0, .sociability = 1}), 0.5);
}

TEST_F(AffectionFixture, SavedAffectionDriftsTowardTheBaselineAndNeverPastIt) {
    const double now = wall.now();
    const double base = 0.31;
    struct Case {
        const char* what;
        json entry;
        double expected;
    };
    // The drift is 0.02 a day in either direction: ten days take 0.9 to 0.7, two days take 0.25 to
    // 0.29. A year would be 7.3, far more than the distance, so the value stops at the baseline.
    // Unlike the needs, an entry must have exactly two numbers; any other shape gives the
    // baseline.
    const Case cases[] = {
        {"0.9 ten days ago", {0.9, now - 10 * day}, 0.9 - 0.2},
        {"0.25 two days ago", {0.25, now - 2 * day}, 0.29},
        {"0.3 a year ago: stops at the baseline", {0.3, now - 365 * day}, base},
        {"0.9 a year ago: stops at the baseline", {0.9, now - 365 * day}, base},
        {"saved in the future: unchanged", {0.8, now + 3 * day}, 0.8},
        {"stored above 1 is held at 1", {3.0, now}, 1.0},
        {"stored below 0.05 is raised to 0.05", {-1.0, now}, 0.05},
        {"three numbers: the baseline", {0.9, now, 1}, base},
        {"one number: the baseline", {0.9}, base},
        {"no number: the baseline", {nullptr, now}, base},
        {"not finite: the baseline", {notANumber, now}, base},
        {"no list: the baseline", "0.9", base},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        defaults.set(AffectionStore::key, json{{"p", c.entry}});
        EXPECT_NEAR(store.load("p", balanced), c.expected, 1e-9);
    }
    EXPECT_NEAR(store.load("nobody", balanced), base, 1e-12);
}

TEST_F(AffectionFixture, OverrideCountsOnlyWhenFinite) {
    // Saved at the present time, so no drift disturbs the 0.9 that a rejected override falls back
    // to.
    defaults.set(AffectionStore::key, json{{"p", {0.9, wall.now()}}});
    env.values = {{"PX_AFFECTION", "0.66"}};
    EXPECT_EQ(store.load("p", balanced), 0.66);
    env.values = {{"PX_AFFECTION", "2"}}; // a test value, not clamped
    EXPECT_EQ(store.load("p", balanced), 2.0);
    // The text must be one number as a whole. "0,5" is rejected here, whereas PX_NEEDS reads it as
    // two numbers.
    for (const char* bad : {"inf", "-inf", "nan", "x", "", "0,5"}) {
        env.values = {{"PX_AFFECTION", bad}};
        EXPECT_EQ(store.load("p", balanced), 0.9) << bad;
    }
}

TEST_F(AffectionFixture, SaveReplacesOnlyThePetsEntry) {
    defaults.set(AffectionStore::key, json{{"other", {0.4, 5.0}}, {"p", {0.1, 1.0}}});
    store.save("p", 0.72);
    // Compares the whole value, so a change to the other pet's entry would show too.
    EXPECT_EQ(*defaults.value(AffectionStore::key), (json{{"other", {0.4, 5.0}}, {"p", {0.72, wall.now()}}}));
    wall.advance(5 * day);
    // Five days at 0.02 take 0.72 to 0.62, still above the baseline of 0.31.
    EXPECT_NEAR(store.load("p", balanced), 0.62, 1e-9);
}

TEST(GiftCollection, CountsKnownKindsAndKeepsUnknownNames) {
    MemoryDefaults defaults;
    GiftCollection gifts(defaults);
    EXPECT_TRUE(gifts.counts().empty());

    gifts.add(GiftKind::snailShell);
    EXPECT_EQ(*defaults.value(GiftCollection::key), (json{{"snailShell", 1}}));

    // A mix of what may be stored: a good count, an unknown name, a text and a fraction. Counting
    // leaves out the last three, but adding a gift must not remove the unknown name from the
    // stored value.
    defaults.set(GiftCollection::key, json{{"leaf", 4}, {"tennisBall", 2}, {"sock", "many"}, {"daisy", 1.5}});
    gifts.add(GiftKind::leaf);
    gifts.add(GiftKind::sock); // an unreadable count starts again from 0
    EXPECT_EQ(gifts.counts(), (std::map<GiftKind, std::int64_t>{{GiftKind::leaf, 5}, {GiftKind::sock, 1}}));
    EXPECT_EQ((*defaults.value(GiftCollection::key))["tennisBall"], 2);

    defaults.set(GiftCollection::key, json{{"marble", std::numeric_limits<std::int64_t>::max()}});
    gifts.add(GiftKind::marble);
    // At the largest 64-bit number the count stays put; one more would overflow, which is
    // undefined for signed integers.
    EXPECT_EQ(gifts.counts().at(GiftKind::marble), std::numeric_limits<std::int64_t>::max());

    defaults.set(GiftCollection::key, "garbage");
    EXPECT_TRUE(gifts.counts().empty());
    gifts.add(GiftKind::button);
    EXPECT_EQ(*defaults.value(GiftCollection::key), (json{{"button", 1}}));

    // The names are the keys of the stored counts, so each kind must survive the way to text and
    // back. Reading is case-sensitive.
    for (auto k : giftKind::allCases)
        EXPECT_EQ(giftKind::fromString(giftKind::toString(k)), k);
    EXPECT_EQ(giftKind::toString(GiftKind::bottleCap), "bottleCap");
    EXPECT_FALSE(giftKind::fromString("Leaf"));
}

namespace {

// Dogs use the same profile type as cats and differ by their species. The sprite may be missing,
// which the log line shows as a question mark.
CatProfile dog(std::string id, std::optional<std::string> sprite = "beagle") {
    CatProfile p;
    p.id = std::move(id);
    p.name = "Hund " + p.id;
    p.species = "dog";
    p.sprite = std::move(sprite);
    return p;
}

struct DogFixture : ::testing::Test {
    MemoryDefaults defaults;
    std::vector<std::string> notes;
    int resyncs = 0;
    std::unique_ptr<DogStore> store;
    Connection connection;

    // Builds the store only when called, because a test has to fill the defaults first: the
    // constructor already reads the hidden ids. The connection is made afterwards, so resyncs
    // counts changes after creation only.
    void open(std::vector<CatProfile> account) {
        store = std::make_unique<DogStore>(defaults, std::move(account),
                                           [this](std::string_view l) { notes.emplace_back(l); });
        connection = store->changed.connect([this] { ++resyncs; });
    }
    // Null means the key was never written, which differs from an empty list.
    json hidden() { return defaults.value(DogStore::hiddenKey).value_or(json()); }
    std::vector<bool> enabled() {
        std::vector<bool> out;
        for (auto& d : store->dogs())
            out.push_back(d.enabled);
        return out;
    }
};

} // namespace

TEST_F(DogFixture, CreationDropsTheOldKeyAndReadsTheHiddenIds) {
    defaults.set(DogStore::oldDogsKey, json::array({"x"}));
    // A number among the ids and an id that fits no dog must both do no harm.
    defaults.set(DogStore::hiddenKey, json::array({"b", 7, "zz"}));
    auto b = dog("b");
    // The hidden list decides over the flag in the profile: b arrives enabled and is published as
    // disabled.
    b.enabled = true;
    open({dog("a"), b});
    EXPECT_FALSE(defaults.contains(DogStore::oldDogsKey));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(store->isDog("a"));
    EXPECT_FALSE(store->isDog("zz"));
    EXPECT_FALSE(store->isDog("A"));
    EXPECT_TRUE(notes.empty());
}

TEST_F(DogFixture, HidingAndShowingWritesTheSortedListOnlyOnChange) {
    open({dog("b"), dog("a"), dog("ä")});
    store->setShown("b", false);
    store->setShown("ä", false);
    store->setShown("a", false);
    // The stored list is sorted, while dogs() keeps the account's order b, a, ä.
    EXPECT_EQ(hidden(), json::array({"a", "b", "ä"}));
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(notes, (std::vector<std::string>{"dogs: b hidden", "dogs: ä hidden", "dogs: a hidden"}));
    EXPECT_EQ(resyncs, 3);

    // Already hidden: nothing written, logged or resynced.
    const int writes = defaults.writes;
    store->setShown("a", false);
    store->setShown("cat-1", true); // no dog
    store->setShown("cat-1", false);
    EXPECT_EQ(defaults.writes, writes);
    EXPECT_EQ(notes.size(), 3u);
    EXPECT_EQ(resyncs, 3);

    store->setShown("b", true);
    EXPECT_EQ(hidden(), json::array({"a", "ä"}));
    EXPECT_EQ(notes.back(), "dogs: b shown");
    // The first flag belongs to b, the first dog of the account.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false}));
}

TEST_F(DogFixture, AccountChangesRepublishAndKeepHiddenIdsUntilSignOut) {
    open({dog("a"), dog("b")});
    store->setShown("b", false);
    notes.clear();
    resyncs = 0;

    store->accountChanged({dog("a"), dog("b")}); // equal: nothing
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(resyncs, 0);

    // Dog a has a new sprite, c is new and b is gone. One call gives one log line and one resync,
    // however many dogs differ.
    store->accountChanged({dog("a", "pudel"), dog("c", std::nullopt)});
    EXPECT_EQ(notes, (std::vector<std::string>{"dogs: a=pudel,c=?"}));
    EXPECT_EQ(resyncs, 1);
    EXPECT_EQ(store->dogs().size(), 2u);
    EXPECT_FALSE(store->isDog("b"));
    EXPECT_EQ(hidden(), json::array({"b"})); // gone from the account, still hidden here

    store->accountChanged({dog("b")});
    // Since its id stayed in the list, b comes back hidden.
    EXPECT_EQ(enabled(), (std::vector<bool>{false}));

    store->clearHidden();
    EXPECT_EQ(hidden(), json::array());
    EXPECT_EQ(enabled(), (std::vector<bool>{false})); // not republished until the account changes
    // Both resyncs come from the account changes above; clearing the list raises none.
    EXPECT_EQ(resyncs, 2);
    store->accountChanged({});
    EXPECT_EQ(notes.back(), "dogs: ");
}

TEST_F(DogFixture, VisibilityWritesTheCatsFlagOrTheDogsHiddenEntry) {
    VirtualMainQueue queue;
    auto cats = CatProfile::defaults();
    SettingsValues values;
    values.cats = cats;
    // Stored before the settings are created below, so that they start with these cats.
    defaults.set(AppSettings::key, AppSettings::encode(values));
    AppSettings settings(defaults, queue);
    int settingsChanges = 0;
    settings.onChange = [&] { ++settingsChanges; };
    // a dog that shares the first cat's id, and a real dog
    open({dog(cats[0].id), dog("rex")});
    PetVisibility visibility(settings, *store);

    visibility.set(cats[0].id, false);
    // The change is reported through the queue, so it has to run before the counter is read.
    queue.runPending();
    EXPECT_FALSE(settings->cats[0].enabled);
    EXPECT_EQ(settingsChanges, 1);
    // Null, not an empty list: the hidden key was never written.
    EXPECT_EQ(hidden(), json()); // the cat wins over the dog
    EXPECT_FALSE(AppSettings::encode(settings.values())["cats"][0]["enabled"].get<bool>());

    visibility.set(cats[0].id, false); // unchanged, but still saved (it resyncs the roster)
    queue.runPending();
    EXPECT_EQ(settingsChanges, 2);

    visibility.toggle(cats[0].id);
    queue.runPending();
    EXPECT_TRUE(settings->cats[0].enabled);

    visibility.toggle("rex");
    EXPECT_EQ(hidden(), json::array({"rex"}));
    visibility.toggle("rex");
    EXPECT_EQ(hidden(), json::array());
    visibility.set("rex", false);
    EXPECT_EQ(hidden(), json::array({"rex"}));

    const int writes = defaults.writes;
    visibility.toggle("nobody");
    visibility.set("nobody", false);
    queue.runPending();
    EXPECT_EQ(defaults.writes, writes);
    // Still the three cat changes: neither the dog rex nor an unknown id touches the settings.
    EXPECT_EQ(settingsChanges, 3);
}
