// sync/pets against px-service: what one device pushes, another device of the account reads back,
// read by the client's own wire reader.
#include "AccountFixture.h"

#include "kit/api/PetSyncAnswer.h"
#include "kit/api/PetSyncPush.h"

#include <algorithm>

namespace px::test {

using nlohmann::json;

// Drives the service's pet sync over HTTP the way the devices of an account do. deviceToken signs
// a device in and yields its token; push and pull send requests under such a token and hand back
// the answer parsed by PetSyncAnswer; cat and pets build the bodies. The tests push with one token
// and look at the answer, or pull with a second token of the same account, to see how versions are
// merged by their updatedAt stamps. What carries over between the calls of a test is held by the
// service, and one test also writes rows there directly through sql.
struct PetSync : AccountFixture {
    // A token of its own for another device of the account.
    std::string deviceToken(const std::string& email = "katze@example.org") {
        APIClient anon(service.base(), std::nullopt);
        auto started = anon.call("POST", "auth/start", {}, json{{"email", email}}, false);
        EXPECT_TRUE(started) << (started ? "" : started.error().message);
        // ASSERT_TRUE only works in functions returning void, so the failure is recorded with
        // EXPECT and the helper leaves by hand, before the failed result would be read.
        if (!started)
            return {};
        auto code = json::parse(*started).value("devCode", std::string());
        // Every call completes a sign-in of its own, so two calls with the same address give two
        // devices of one account, and another address gives another account.
        auto verified = anon.call("POST", "auth/verify", {},
                                  json{{"email", email}, {"code", code}, {"client", "mac"}}, false);
        EXPECT_TRUE(verified) << (verified ? "" : verified.error().message);
        return verified ? json::parse(*verified).value("token", std::string()) : std::string();
    }

    APIResult<PetSyncAnswer> push(const std::string& token, const json& body) {
        auto r = APIClient(service.base(), token).call("PUT", "sync/pets", {}, body);
        // A refusal keeps its APIError, so the tests can check the HTTP status; an answer that
        // arrives goes through the client's reader, whose result is returned as it is.
        if (!r)
            return std::unexpected(r.error());
        return PetSyncAnswer::read(*r);
    }
    APIResult<PetSyncAnswer> pull(const std::string& token) {
        auto r = APIClient(service.base(), token).call("GET", "sync/pets");
        if (!r)
            return std::unexpected(r.error());
        return PetSyncAnswer::read(*r);
    }

    // The entry has no name of its own: the name travels inside the profile, a copy of the first
    // default cat with id and name replaced. The stamp is the version the service compares.
    static json cat(const std::string& id, const std::string& name, std::int64_t stamp) {
        CatProfile p = CatProfile::defaults()[0];
        p.id = id;
        p.name = name;
        return {{"id", id}, {"species", "katze"}, {"profile", toJson(p)}, {"updatedAt", stamp}};
    }
    static json pets(std::initializer_list<json> entries) { return {{"pets", json(entries)}}; }

    // The cat of an answer with this local id.
    static const ServerCat* find(const PetSyncAnswer& a, const std::string& id) {
        // The pointer leads into the answer passed in, so it must not be used after that answer is
        // replaced. A cat without a local id matches nothing.
        for (const auto& c : a.cats)
            if (c.id == id)
                return &c;
        return nullptr;
    }
};

TEST_F(PetSync, SignedOutAndBadBodiesAreRefused) {
    auto anon = APIClient(service.base(), std::nullopt).call("GET", "sync/pets");
    ASSERT_FALSE(anon);
    EXPECT_EQ(anon.error().status, 401);

    auto token = deviceToken();
    // Every entry is plain and has a different id, c0 to c1000, which leaves the sheer number of
    // them as the reason for the refusal.
    json tooMany = json::array();
    for (int i = 0; i < 1001; ++i)
        tooMany.push_back({{"id", "c" + std::to_string(i)}, {"updatedAt", 1}});
    // Each body breaks one rule: pets missing or not a list, an id that is a number or empty, a
    // stamp that is fractional or missing, a flag or profile of the wrong type, an oversized
    // state, too many entries.
    const json bad[] = {
        json::object(),
        {{"pets", 3}},
        pets({{{"id", 5}, {"updatedAt", 1}}}),
        pets({{{"id", ""}, {"updatedAt", 1}}}),
        pets({{{"id", "a"}, {"updatedAt", 1.5}}}),
        pets({{{"id", "a"}}}),
        pets({{{"id", "a"}, {"updatedAt", 1}, {"deleted", "ja"}}}),
        pets({{{"id", "a"}, {"updatedAt", 1}, {"profile", "x"}}}),
        pets({{{"id", "a"}, {"updatedAt", 1}, {"state", {{"blob", std::string(20000, 'x')}}}}}),
        {{"pets", tooMany}},
    };
    for (const auto& body : bad) {
        auto r = push(token, body);
        // Some of these bodies run to many thousands of characters, so a failure prints just the
        // first 80.
        ASSERT_FALSE(r) << body.dump().substr(0, 80);
        EXPECT_EQ(r.error().status, 400) << body.dump().substr(0, 80);
    }
    // Nothing of a refused push was kept.
    EXPECT_TRUE(pull(token)->cats.empty());
}

TEST_F(PetSync, WhatOneDevicePushesTheOtherReads) {
    auto a = deviceToken(), b = deviceToken();
    // The three entries cover an ordinary stamp, the stamp 0, which is accepted too, and a cat
    // sent without a profile.
    auto pushed = push(a, pets({cat("cat-1", "Mia", 10),
                                cat("cat-2", "Lou", 0),
                                {{"id", "cat-3"}, {"species", "katze"}, {"updatedAt", 3}}}));
    ASSERT_TRUE(pushed) << pushed.error().message;
    ASSERT_EQ(pushed->cats.size(), 3u);
    EXPECT_EQ(pushed->cats[0].id, "cat-1"); // "id" kept as pushed, in the order pets arrived
    EXPECT_EQ(pushed->cats[0].name, "Mia");
    EXPECT_EQ(pushed->cats[0].profile->name, "Mia");
    EXPECT_EQ(pushed->cats[0].updatedAt, 10);
    EXPECT_EQ(pushed->cats[2].name, "Katze"); // a pet without a profile still has a name
    EXPECT_FALSE(pushed->cats[2].profile);
    EXPECT_NE(pushed->cats[0].petId, pushed->cats[1].petId);

    auto read = pull(b);
    ASSERT_TRUE(read);
    // Comparing the lists also compares their order, so the second device must get the cats in the
    // same sequence as the first.
    EXPECT_EQ(read->cats, pushed->cats);
    // Pushing the same view again changes nothing.
    auto again = push(a, pets({cat("cat-1", "Mia", 10), cat("cat-2", "Lou", 0)}));
    // cat-3 was left out of this push and is still in the answer: a pet that is not mentioned is
    // not deleted. Removal takes an entry with the deleted flag.
    EXPECT_EQ(again->cats, pushed->cats);

    // Another account sees none of them.
    EXPECT_TRUE(pull(deviceToken("hund@example.org"))->cats.empty());
}

TEST_F(PetSync, NewerStampsWinEqualOnesKeepTheStoredVersion) {
    auto a = deviceToken(), b = deviceToken();
    ASSERT_TRUE(push(a, pets({cat("cat-1", "Mia", 10)})));
    struct Row {
        const char* what;
        json entry;
        const char* name;
        std::int64_t stamp;
    };
    // The rows build on each other and must stay in this order. Starting from Mia at 10, the
    // stamps 10 and 9 change nothing, 11 stores Mimi, and 12 raises the stamp while the profile
    // stored by the row before remains.
    const Row rows[] = {
        {"equal stamp", cat("cat-1", "Mimi", 10), "Mia", 10},
        {"older stamp", cat("cat-1", "Mimi", 9), "Mia", 10},
        {"newer stamp", cat("cat-1", "Mimi", 11), "Mimi", 11},
        {"newer without a profile keeps the profile", {{"id", "cat-1"}, {"updatedAt", 12}}, "Mimi", 12},
    };
    for (const auto& row : rows) {
        // A push that loses still succeeds, and its answer shows the version that won, so no
        // separate pull is needed.
        auto r = push(b, pets({row.entry}));
        ASSERT_TRUE(r) << row.what;
        auto c = find(*r, "cat-1");
        ASSERT_TRUE(c) << row.what;
        EXPECT_EQ(c->name, row.name) << row.what;
        EXPECT_EQ(c->updatedAt, row.stamp) << row.what;
        EXPECT_EQ(c->profile->name, row.name) << row.what;
    }
}

TEST_F(PetSync, TombstonesAreEchoedAndRefuseOlderVersions) {
    auto a = deviceToken(), b = deviceToken();
    ASSERT_TRUE(push(a, pets({cat("cat-1", "Mia", 10), cat("cat-2", "Lou", 10)})));
    // A deletion older than the stored version loses; a newer one wins and is echoed.
    auto r = push(b, pets({{{"id", "cat-1"}, {"deleted", true}, {"updatedAt", 5}},
                           {{"id", "cat-2"}, {"deleted", true}, {"updatedAt", 20}},
                           {{"id", "never-synced"}, {"deleted", true}, {"updatedAt", 20}}}));
    ASSERT_TRUE(r);
    // Three deletions were sent but two cats come back: deleting a pet the service never had
    // leaves no entry. cat-1 stays because 5 is below its 10, cat-2 goes because 20 is above it.
    ASSERT_EQ(r->cats.size(), 2u);
    EXPECT_FALSE(find(*r, "cat-1")->deleted);
    EXPECT_TRUE(find(*r, "cat-2")->deleted);
    EXPECT_EQ(find(*r, "cat-2")->updatedAt, 20);
    // The deleted cat is still listed with its name, so other devices can learn of the deletion.
    EXPECT_EQ(find(*r, "cat-2")->name, "Lou");

    // A device that still has the pet at an older or equal stamp does not bring it back.
    for (std::int64_t stamp : {15, 20}) {
        // 15 is below the deletion's stamp and 20 equals it; on a tie the stored side, here the
        // deletion, is kept.
        r = push(a, pets({cat("cat-2", "Lou", stamp)}));
        EXPECT_TRUE(find(*r, "cat-2")->deleted) << stamp;
    }
    // An edit after the deletion does.
    r = push(a, pets({cat("cat-2", "Lou", 21)}));
    EXPECT_FALSE(find(*r, "cat-2")->deleted);
    EXPECT_EQ(find(*r, "cat-2")->updatedAt, 21);
}

TEST_F(PetSync, PetsMadeElsewhereAreBoundToTheIdPushedNext) {
    signIn();
    // The insert makes one pet for each row in accounts, so the sign-in has to come first. Neither
    // pet gets a local id.
    sql("INSERT INTO pets (account_id, pet_id, name, species, updated_ms) "
        "SELECT id, 'srv0123456789ab', 'Findus', 'katze', 7 FROM accounts");
    sql("INSERT INTO pets (account_id, pet_id, name, species, sample, updated_ms) "
        "SELECT id, 'dogsrv42', 'Bello', 'hund', 'dackel', 0 FROM accounts");
    auto a = *client->token();
    auto r = pull(a);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->cats.size(), 1u);
    EXPECT_FALSE(r->cats[0].id);
    // The local id is derived from the service id by putting "pet-" in place of "srv", so each
    // device arrives at the same one.
    EXPECT_EQ(PetSyncAnswer::localIdForPet(r->cats[0].petId), "pet-0123456789ab");
    ASSERT_EQ(r->dogs.size(), 1u);
    EXPECT_EQ(r->dogs[0].id, "dogsrv42"); // a dog without an id is keyed by its service id

    // The stamp equals the stored 7, so binding the local id does not depend on being newer. The
    // petId tells the service which row is meant; the dog below is found by its id alone.
    json mine = cat("pet-0123456789ab", "Findus", 7);
    mine["petId"] = "srv0123456789ab";
    json dogState = {
        {"id", "dogsrv42"}, {"species", "hund"}, {"updatedAt", 0}, {"state", {{"hunger", 0.25}}}};
    r = push(a, pets({mine, dogState}));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->cats.size(), 1u); // bound, not doubled
    EXPECT_EQ(r->cats[0].id, "pet-0123456789ab");
    EXPECT_EQ(r->cats[0].petId, "srv0123456789ab");
    ASSERT_EQ(r->dogs.size(), 1u);
    EXPECT_EQ(r->dogs[0].name, "Bello");
    EXPECT_EQ(r->states.at("dogsrv42"), (json{{"hunger", 0.25}}));
    // Still the two inserted rows: neither push entry created another pet.
    EXPECT_EQ(sqlText("SELECT count(*) FROM pets"), "2");
}

TEST_F(PetSync, LiveStateFollowsThePetWhateverItsStamp) {
    auto a = deviceToken(), b = deviceToken();
    json held = cat("cat-1", "Mia", 10);
    held["state"] = {{"hunger", 0.5}, {"affection", 0.9}, {"mood", "froh"}};
    ASSERT_TRUE(push(a, pets({held})));
    EXPECT_EQ(pull(b)->states.at("cat-1"), held["state"]);

    // The same version with newer values: the values are taken, the version stays.
    held["state"] = {{"hunger", 0.7}};
    auto r = push(a, pets({held}));
    // The new state replaces the old one as a whole. It is not merged, so affection and mood are
    // gone.
    EXPECT_EQ(r->states.at("cat-1"), (json{{"hunger", 0.7}}));
    // A device that does not hold the pet sends no state and leaves it alone.
    r = push(b, pets({cat("cat-1", "Mia", 10)}));
    EXPECT_EQ(r->states.at("cat-1"), (json{{"hunger", 0.7}}));
    // A deleted pet carries no state.
    r = push(b, pets({{{"id", "cat-1"}, {"deleted", true}, {"updatedAt", 11}}}));
    // The deletion at 11 beats the stored 10, and the state goes with it.
    EXPECT_EQ(r->states.count("cat-1"), 0u);
}

TEST_F(PetSync, TheClientsPushBodyRoundTrips) {
    auto a = deviceToken();
    auto cats = CatProfile::defaults();
    SyncState state;
    for (std::size_t i = 0; i < cats.size(); ++i)
        state.updatedAt[cats[i].id] = 100 + std::int64_t(i);
    // This tombstone names a cat the service never saw, so the answer must hold no more than the
    // pushed cats.
    state.tombstones["old-cat"] = 50;
    auto r = push(a, PetSyncPush{cats, {}, &state, {}}.body());
    ASSERT_TRUE(r) << r.error().message;
    ASSERT_EQ(r->cats.size(), cats.size());
    for (std::size_t i = 0; i < cats.size(); ++i) {
        EXPECT_EQ(r->cats[i].id, cats[i].id);
        // The profile is optional; an absent one compares unequal and fails here without being
        // dereferenced.
        EXPECT_EQ(r->cats[i].profile, cats[i]);
        EXPECT_EQ(r->cats[i].updatedAt, 100 + std::int64_t(i));
    }
}

} // namespace px::test
