/*
 * Checks how a service answer is merged into the local pet list and how local edits are recorded
 * for the next exchange. PetMerge::apply returns the new list with its `changed` and `pushAgain`
 * flags, and PetMerge::scan notes what the user changed since the last look. Both rewrite the
 * SyncState passed in: stamps, tombstones, service ids and snapshot. Steps that share a state
 * therefore build on each other, and their order within a test matters.
 */
#include "kit/api/PetMerge.h"

#include <gtest/gtest.h>

using namespace px;

namespace {

// Without an id the pet is known by its service id alone, as for one that was created elsewhere.
ServerCat server(std::optional<std::string> id, std::string petId, std::string name) {
    ServerCat c;
    c.id = std::move(id);
    c.petId = std::move(petId);
    c.name = std::move(name);
    return c;
}

// Every profile starts from the same default, so two of them differ in id and name and nothing
// else unless a test changes more.
CatProfile named(const std::string& id, const std::string& name) {
    CatProfile p = CatProfile::defaults()[0];
    p.id = id;
    p.name = name;
    return p;
}

// The profile carries the id "ignored" on purpose: a merged pet must take its id from the answer's
// entry, and a wrong choice would show up in the compared names.
ServerCat live(const std::string& id, const std::string& name, std::int64_t stamp, bool withProfile = true) {
    ServerCat c = server(id, "srv-" + id, name);
    if (withProfile)
        c.profile = named("ignored", name);
    c.updatedAt = stamp;
    return c;
}

// A deletion still has a name, "x"; it must not turn up in a merged list.
ServerCat gone(const std::string& id, std::int64_t stamp) {
    ServerCat c = server(id, "srv-" + id, "x");
    c.updatedAt = stamp;
    c.deleted = true;
    return c;
}

// Keeps the list's order, so the comparisons also check that pets stay in place and new ones go to
// the end.
std::vector<std::string> names(const std::vector<CatProfile>& list) {
    std::vector<std::string> out;
    for (const auto& p : list)
        out.push_back(p.id + ":" + p.name);
    return out;
}

} // namespace

TEST(PetMerge, Rules) {
    constexpr std::int64_t now = 5000;
    // Both "After" maps are compared whole, so a stamp or tombstone too many fails a row just as a
    // missing one does.
    struct Row {
        const char* what;
        std::map<std::string, std::int64_t> stamps;     // local stamps (local list: cat-1 Mia, cat-2 Lou)
        std::map<std::string, std::int64_t> tombstones; // local deletions
        std::vector<ServerCat> answer;
        std::vector<std::string> expected;
        std::map<std::string, std::int64_t> stampsAfter;
        std::map<std::string, std::int64_t> tombstonesAfter;
    };
    // Stamps decide, and ties fall differently by case. A live version must be strictly newer than
    // the local one: 10 against 10 keeps Mia, 11 brings Mimi. A missing local stamp loses even to
    // 0. A deletion wins a tie: 10 against 10 removes Lou, 9 does not. A tombstone wins one too:
    // 20 refuses a live 20 and gives way to 21.
    const Row rows[] = {
        {"equal stamps keep the local version",
         {{"cat-1", 10}, {"cat-2", 10}},
         {},
         {live("cat-1", "Mimi", 10)},
         {"cat-1:Mia", "cat-2:Lou"},
         {{"cat-1", 10}, {"cat-2", 10}},
         {}},
        {"a newer version replaces the local one",
         {{"cat-1", 10}, {"cat-2", 10}},
         {},
         {live("cat-1", "Mimi", 11)},
         {"cat-1:Mimi", "cat-2:Lou"},
         {{"cat-1", 11}, {"cat-2", 10}},
         {}},
        {"a newer version without a profile only renames",
         {{"cat-1", 10}},
         {},
         {live("cat-1", "Mimi", 11, false)},
         {"cat-1:Mimi", "cat-2:Lou"},
         {{"cat-1", 11}},
         {}},
        {"no local stamp: a version from 0 on is taken",
         {},
         {},
         {live("cat-1", "Mimi", 0)},
         {"cat-1:Mimi", "cat-2:Lou"},
         {{"cat-1", 0}},
         {}},
        {"pets the answer leaves out stay",
         {{"cat-1", 10}, {"cat-2", 10}},
         {},
         {},
         {"cat-1:Mia", "cat-2:Lou"},
         {{"cat-1", 10}, {"cat-2", 10}},
         {}},
        {"an explicit deletion removes",
         {{"cat-1", 10}, {"cat-2", 10}},
         {},
         {gone("cat-2", 10)},
         {"cat-1:Mia"},
         {{"cat-1", 10}},
         {}},
        {"a deletion older than the local version is ignored",
         {{"cat-1", 10}, {"cat-2", 10}},
         {},
         {gone("cat-2", 9)},
         {"cat-1:Mia", "cat-2:Lou"},
         {{"cat-1", 10}, {"cat-2", 10}},
         {}},
        {"a local deletion refuses an older or equal live version",
         {{"cat-1", 10}, {"cat-2", 10}},
         {{"cat-3", 20}},
         {live("cat-3", "Kiki", 20)},
         {"cat-1:Mia", "cat-2:Lou"},
         {{"cat-1", 10}, {"cat-2", 10}},
         {{"cat-3", 20}}},
        {"a live version newer than the local deletion comes back",
         {{"cat-1", 10}, {"cat-2", 10}},
         {{"cat-3", 20}},
         {live("cat-3", "Kiki", 21)},
         {"cat-1:Mia", "cat-2:Lou", "cat-3:Kiki"},
         {{"cat-1", 10}, {"cat-2", 10}, {"cat-3", 21}},
         {}},
        {"a confirmed deletion ends the tombstone, an unmentioned one is dropped",
         {{"cat-1", 10}, {"cat-2", 10}},
         {{"cat-3", 20}, {"cat-4", 20}},
         {gone("cat-3", 20)},
         {"cat-1:Mia", "cat-2:Lou"},
         {{"cat-1", 10}, {"cat-2", 10}},
         {}},
    };
    for (const auto& row : rows) {
        SyncState state;
        state.updatedAt = row.stamps;
        state.tombstones = row.tombstones;
        std::vector<CatProfile> local{named("cat-1", "Mia"), named("cat-2", "Lou")};
        // None of the expected stamps is 5000: in these rows a version that is taken over keeps
        // the service's stamp, and `now` is not used for it.
        auto merged = PetMerge::apply(local, row.answer, state, now);
        EXPECT_EQ(names(merged.list), row.expected) << row.what;
        EXPECT_EQ(merged.changed, merged.list != local) << row.what;
        EXPECT_EQ(state.updatedAt, row.stampsAfter) << row.what;
        EXPECT_EQ(state.tombstones, row.tombstonesAfter) << row.what;
        // Even the pet that comes back needs no push, because its entry brings both an id and a
        // profile.
        EXPECT_FALSE(merged.pushAgain) << row.what;
        // The size catches snapshot entries left behind by removed pets; the loop then compares
        // the text of those that remain.
        EXPECT_EQ(state.snapshot.size(), merged.list.size()) << row.what;
        for (const auto& p : merged.list)
            EXPECT_EQ(state.snapshot[p.id], SyncState::snapshotText(p)) << row.what;
    }
}

TEST(PetMerge, AnswersNeverEmptyTheListUnlessAllowed) {
    std::vector<CatProfile> local{named("cat-1", "Mia")};
    SyncState state;
    state.updatedAt["cat-1"] = 10;
    // An empty answer is not a deletion: a pet goes when the answer says so explicitly.
    auto merged = PetMerge::apply(local, {}, state, 0);
    EXPECT_EQ(merged.list, local);

    // Even an explicit deletion of the last pet is held back unless an empty list is allowed.
    merged = PetMerge::apply(local, {gone("cat-1", 10)}, state, 0);
    EXPECT_EQ(merged.list, local);
    EXPECT_FALSE(merged.changed);
    // A new state, so that nothing the held-back deletion did to the first one plays into this
    // case.
    SyncState again;
    again.updatedAt["cat-1"] = 10;
    // The last argument allows an empty list. The deletion and its stamp are the same as above, so
    // this flag alone makes the difference.
    merged = PetMerge::apply(local, {gone("cat-1", 10)}, again, 0, true);
    EXPECT_TRUE(merged.list.empty());
    EXPECT_TRUE(merged.changed);
    EXPECT_TRUE(again.snapshot.empty());
}

TEST(PetMerge, PetsFromElsewhereArriveOnce) {
    constexpr std::int64_t now = 5000;
    std::vector<CatProfile> local{named("cat-1", "Mia")};
    SyncState state;
    // The local id is made from the last twelve characters of the service id: of these 19,
    // "789abcdefghi" remains and becomes "pet-789abcdefghi". A shorter one such as "feedc0de"
    // below is used whole.
    ServerCat elsewhere = server(std::nullopt, "0123456789abcdefghi", "Findus");
    elsewhere.updatedAt = 3;
    // Deleted and unknown here, so it leaves no trace: the list grows from one pet to three, not
    // four.
    ServerCat goneElsewhere = server(std::nullopt, "zzz", "Weg");
    goneElsewhere.deleted = true;
    // Has an id but no profile, so its look has to be made up here. That is why it is stamped with
    // `now` instead of its own 4.
    ServerCat noProfile = live("cat-9", "Kiki", 4, false);

    auto merged = PetMerge::apply(local, {elsewhere, goneElsewhere, noProfile}, state, now);
    EXPECT_TRUE(merged.pushAgain);
    ASSERT_EQ(merged.list.size(), 3u);
    EXPECT_EQ(merged.list[1].id, "pet-789abcdefghi");
    EXPECT_EQ(merged.list[1].name, "Findus");
    EXPECT_FALSE(merged.list[1].isDog());
    EXPECT_EQ(merged.list[2].id, "cat-9");
    EXPECT_EQ(merged.list[2].name, "Kiki");
    EXPECT_EQ(state.petIds["pet-789abcdefghi"], "0123456789abcdefghi");
    EXPECT_EQ(state.petIds["cat-9"], "srv-cat-9");
    // The service's stamp was 3. With 5000 the version completed here counts as the newer one,
    // which fits the request to push again.
    EXPECT_EQ(state.updatedAt["pet-789abcdefghi"], now);
    EXPECT_EQ(state.updatedAt["cat-9"], now);

    // The same answer again: the pet is known by its service id and not added twice.
    auto second = PetMerge::apply(merged.list, {elsewhere}, state, now + 1);
    EXPECT_FALSE(second.changed);
    EXPECT_FALSE(second.pushAgain);
    EXPECT_EQ(second.list, merged.list);

    // One that comes with a profile (an adopted sample) keeps its look under the id made here.
    ServerCat adopted = server(std::nullopt, "feedc0de", "Mimi");
    // The sample's own id is dropped in favour of one made from the service id, while its
    // appearance is kept.
    CatProfile look = named("sample-mimi", "Mimi");
    look.appearance.pattern = CoatPattern::calico;
    adopted.profile = look;
    auto third = PetMerge::apply(second.list, {adopted}, state, now + 2);
    ASSERT_EQ(third.list.size(), 4u);
    EXPECT_EQ(third.list[3].id, "pet-feedc0de");
    EXPECT_EQ(third.list[3].appearance, look.appearance);
    EXPECT_TRUE(third.pushAgain);
}

TEST(PetMerge, ScanStampsChangesAndTurnsRemovalsIntoTombstones) {
    std::vector<CatProfile> local{named("cat-1", "Mia"), named("cat-2", "Lou")};
    // signedIn() marks the state as fresh, and the first scan uses that up: it stamps the pets
    // with 0 instead of 7000, so that any stamp above 0 from the service wins.
    SyncState state = SyncState::signedIn();
    // Right after sign-in every local pet counts as older than the service's versions.
    EXPECT_TRUE(PetMerge::scan(local, state, 7000));
    EXPECT_FALSE(state.fresh);
    EXPECT_EQ(state.updatedAt, (std::map<std::string, std::int64_t>{{"cat-1", 0}, {"cat-2", 0}}));
    EXPECT_FALSE(PetMerge::scan(local, state, 8000)); // nothing changed since

    // Renames by index before the erase below moves the pets up. The scan then finds three changes
    // at once: cat-2 renamed, cat-3 added and cat-1 removed.
    local[1].name = "Louis";
    local.push_back(named("cat-3", "Kiki"));
    state.petIds["cat-1"] = "srv-1";
    local.erase(local.begin());
    EXPECT_TRUE(PetMerge::scan(local, state, 9000));
    EXPECT_EQ(state.updatedAt,
              (std::map<std::string, std::int64_t>{{"cat-1", 0}, {"cat-2", 9000}, {"cat-3", 9000}}));
    // The tombstone gets the time of the scan, while the removed pet's old stamp of 0 stays in
    // updatedAt.
    EXPECT_EQ(state.tombstones, (std::map<std::string, std::int64_t>{{"cat-1", 9000}}));
    EXPECT_EQ(state.petIds.at("cat-1"), "srv-1"); // kept for the tombstone's way out
    EXPECT_EQ(state.snapshot.count("cat-1"), 0u);
    // After the erase, cat-2 is at index 0.
    EXPECT_EQ(state.snapshot.at("cat-2"), SyncState::snapshotText(local[0]));
}
