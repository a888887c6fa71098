// The cat sync of one device against px-service: runs, the sign-out race and an expired session.
#include "AccountFixture.h"

#include "kit/api/CatSync.h"
#include "kit/api/PetSyncPush.h"

#include <algorithm>

namespace px::test {

using nlohmann::json;

// User defaults kept in a map.
AccountSession::Storage storageOver(std::map<std::string, json>& defaults) {
    return {[&defaults](const std::string& key) -> std::optional<json> {
                auto it = defaults.find(key);
                if (it == defaults.end())
                    return std::nullopt;
                return it->second;
            },
            [&defaults](const std::string& key, std::optional<json> value) {
                if (value)
                    defaults[key] = *value;
                else
                    defaults.erase(key);
            }};
}

struct CatSyncTest : AccountFixture {
    std::vector<CatProfile> cats = CatProfile::defaults();
    int writes = 0;
    std::unique_ptr<CatSync> sync;

    void makeSync() {
        auto storage = storageOver(defaults);
        CatSync::Hooks hooks;
        hooks.read = [this] { return cats; };
        hooks.write = [this](std::vector<CatProfile> list) {
            ++writes;
            cats = std::move(list);
        };
        sync = std::make_unique<CatSync>(*session, SyncStateStore(storage), queue, background, clock, hooks);
    }

    // A cat pushed by another device of the account.
    void otherDevicePushes(const std::string& id, const std::string& name) {
        CatProfile p = CatProfile::defaults()[0];
        p.id = id;
        p.name = name;
        SyncState none;
        none.updatedAt[id] = 5;
        auto r = APIClient(service.base(), client->token())
                     .call("PUT", "sync/pets", {}, PetSyncPush{{p}, {}, &none, {}}.body());
        ASSERT_TRUE(r) << r.error().message;
    }

    bool has(const std::string& id) const {
        return std::ranges::any_of(cats, [&](const CatProfile& c) { return c.id == id; });
    }
};

TEST_F(CatSyncTest, ARunBringsThePetsOfTheAccountAndSendsOurs) {
    signIn();
    makeSync();
    sync->signedIn();
    otherDevicePushes("cat-fremd", "Fremd");
    bool done = false;
    sync->sync([&] { done = true; });
    queue.runPending();
    EXPECT_TRUE(done);
    EXPECT_FALSE(sync->lastError());
    EXPECT_TRUE(has("cat-fremd"));
    EXPECT_EQ(cats.size(), CatProfile::defaults().size() + 1);
    EXPECT_EQ(sqlText("SELECT count(*) FROM pets WHERE deleted = 0"), std::to_string(cats.size()));

    // The bookkeeping survives a restart.
    auto before = sync->state();
    makeSync();
    EXPECT_EQ(sync->state(), before);
}

TEST_F(CatSyncTest, AnAnswerAfterSignOutChangesNothing) {
    signIn();
    makeSync();
    sync->signedIn();
    otherDevicePushes("cat-fremd", "Fremd");
    sync->sync();
    // The answer is waiting on the main queue when the user signs out and another account signs
    // in; it arrives after both and must not land in the new account's list.
    session->signOut(false);
    sync->signedOut();
    signIn("hund@example.org");
    sync->signedIn();
    queue.runPending();
    EXPECT_FALSE(has("cat-fremd"));
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(sync->syncing());
    EXPECT_FALSE(sync->catId(sqlText("SELECT pet_id FROM pets WHERE local_id = 'cat-fremd'")));
    // The new account got this device's pets, not the old account's.
    EXPECT_EQ(sqlText("SELECT count(*) FROM pets p JOIN accounts a ON a.id = p.account_id "
                      "WHERE a.email = 'hund@example.org' AND p.local_id = 'cat-fremd'"),
              "0");
}

TEST_F(CatSyncTest, AnExpiredSessionSignsOutOnce) {
    signIn();
    makeSync();
    sync->signedIn();
    sql("UPDATE sessions SET revoked_ms = 1");
    int before = signOuts;
    sync->sync();
    queue.runPending();
    EXPECT_EQ(signOuts, before + 1);
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_TRUE(sync->lastError());
    EXPECT_EQ(writes, 0);
    // Signed out, a run ends at once.
    sync->sync();
    queue.runPending();
    EXPECT_EQ(signOuts, before + 1);
}

TEST_F(CatSyncTest, RunsAskedForWhileOneIsUnderWayJoinIt) {
    signIn();
    makeSync();
    int ended = 0;
    sync->sync([&] { ++ended; });
    sync->sync([&] { ++ended; });
    sync->sync([&] { ++ended; });
    EXPECT_TRUE(sync->syncing());
    queue.runPending();
    EXPECT_EQ(ended, 3);
    EXPECT_FALSE(sync->syncing());
    EXPECT_TRUE(sync->lastSync());

    // Signed out: nothing is sent, a pull reports false.
    session->signOut(false);
    sync->signedOut();
    std::optional<bool> pulled;
    sync->pull([&](bool ok) { pulled = ok; });
    queue.runPending();
    EXPECT_EQ(pulled, false);
    EXPECT_FALSE(sync->lastSync());
}

TEST_F(CatSyncTest, EditsGoOutTwoSecondsAfterTheLastOne) {
    signIn();
    makeSync();
    sync->sync();
    queue.runPending();
    auto renamed = [&] { return sqlText("SELECT name FROM pets WHERE local_id = '" + cats[0].id + "'"); };
    clock.advance(1); // the wall clock moves with the queue
    cats[0].name = "Erste";
    sync->changed(2);
    queue.advance(1);
    clock.advance(1);
    cats[0].name = "Zweite";
    sync->changed(2);
    queue.advance(1.5);
    EXPECT_NE(renamed(), "Zweite"); // 1.5 s after the second edit: nothing yet
    queue.advance(0.6);
    EXPECT_EQ(renamed(), "Zweite");
}

// A second device of the same account: a client, a session, defaults and a cat list of its own.
struct OtherDevice {
    std::map<std::string, json> defaults;
    std::unique_ptr<APIClient> client;
    std::unique_ptr<AccountSession> session;
    std::unique_ptr<CatSync> sync;
    std::vector<CatProfile> cats;

    OtherDevice(AccountFixture& f, const std::string& email) {
        client = std::make_unique<APIClient>(f.config());
        auto storage = storageOver(defaults);
        session = std::make_unique<AccountSession>(*client, storage, f.queue, f.background, f.clock);
        CatSync::Hooks hooks;
        hooks.read = [this] { return cats; };
        hooks.write = [this](std::vector<CatProfile> list) { cats = std::move(list); };
        sync = std::make_unique<CatSync>(*session, SyncStateStore(storage), f.queue, f.background, f.clock,
                                         hooks);
        sync->setAllowsEmpty(true);
        std::optional<std::string> code;
        session->requestCode(email, [&](auto r) {
            if (r)
                code = *r;
        });
        f.queue.runPending();
        session->verify(email, code.value_or(""), [](auto) {});
        f.queue.runPending();
        sync->signedIn();
        f.queue.runPending();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& c : cats)
            out.push_back(c.id + ":" + c.name);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(CatSyncTest, TwoDevicesOfOneAccountConverge) {
    OtherDevice a(*this, "katze@example.org");
    ASSERT_TRUE(a.session->isSignedIn());
    a.cats = CatProfile::defaults();
    a.sync->sync();
    queue.runPending();
    OtherDevice b(*this, "Katze@Example.org"); // the same account, spelt differently
    ASSERT_TRUE(b.session->isSignedIn());
    EXPECT_EQ(b.names(), a.names());

    // A renames, B deletes one and adds one; each syncs (the wall clock moves on between edits).
    std::string deleted = a.cats[1].id;
    clock.advance(1);
    a.cats[0].name = "Umbenannt";
    a.sync->sync();
    queue.runPending();
    clock.advance(1);
    std::erase_if(b.cats, [&](const CatProfile& c) { return c.id == deleted; });
    b.cats.push_back(CatProfile::makeNew(b.cats));
    b.cats.back().name = "Neu";
    b.sync->sync();
    queue.runPending();
    a.sync->sync();
    queue.runPending();
    EXPECT_EQ(a.names(), b.names());
    EXPECT_TRUE(std::ranges::none_of(a.cats, [&](const CatProfile& c) { return c.id == deleted; }));
    EXPECT_TRUE(std::ranges::any_of(a.cats, [](const CatProfile& c) { return c.name == "Umbenannt"; }));
    EXPECT_TRUE(std::ranges::any_of(a.cats, [](const CatProfile& c) { return c.name == "Neu"; }));
    EXPECT_TRUE(a.sync->state().tombstones.empty());
    EXPECT_TRUE(b.sync->state().tombstones.empty());
    // The local ids map to the service's ids and back.
    auto pid = a.sync->petId(a.cats[0].id);
    ASSERT_TRUE(pid);
    EXPECT_EQ(b.sync->catId(*pid), a.cats[0].id);

    // Both delete everything: the lists empty on both, the service keeps only tombstones.
    clock.advance(1);
    a.cats.clear();
    a.sync->sync();
    queue.runPending();
    b.sync->sync();
    queue.runPending();
    EXPECT_TRUE(b.cats.empty());
    EXPECT_EQ(sqlText("SELECT count(*) FROM pets WHERE deleted = 0"), "0");
}

// Both devices edit the same cat, one after the other: the later edit wins on both, though the
// earlier one reached the service first.
TEST_F(CatSyncTest, TheLaterEditOfOneCatWinsOnBothDevices) {
    OtherDevice a(*this, "katze@example.org");
    a.cats = CatProfile::defaults();
    a.sync->sync();
    queue.runPending();
    OtherDevice b(*this, "katze@example.org");
    ASSERT_EQ(b.names(), a.names());
    const std::string id = a.cats[0].id;
    auto stored = [&] { return sqlText("SELECT name FROM pets WHERE local_id = '" + id + "'"); };
    auto nameOn = [&](const OtherDevice& d) {
        auto c = std::ranges::find_if(d.cats, [&](const CatProfile& p) { return p.id == id; });
        return c == d.cats.end() ? std::string("(none)") : c->name;
    };

    clock.advance(1);
    a.cats[0].name = "Von A";
    a.sync->sync();
    queue.runPending();
    ASSERT_EQ(stored(), "Von A");
    clock.advance(1);
    auto same = std::ranges::find_if(b.cats, [&](const CatProfile& p) { return p.id == id; });
    ASSERT_NE(same, b.cats.end());
    same->name = "Von B";
    b.sync->sync();
    queue.runPending();
    a.sync->sync();
    queue.runPending();
    EXPECT_EQ(stored(), "Von B");
    EXPECT_EQ(nameOn(a), "Von B");
    EXPECT_EQ(nameOn(b), "Von B");
    EXPECT_EQ(a.names(), b.names());
}

} // namespace px::test
