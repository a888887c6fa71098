// The cat sync of one device against px-service: runs, the sign-out race and an expired session.
#include "AccountFixture.h"

#include "kit/api/CatSync.h"
#include "kit/api/PetSyncPush.h"

#include <algorithm>

namespace px::test {

using nlohmann::json;

struct CatSyncTest : AccountFixture {
    std::vector<CatProfile> cats = CatProfile::defaults();
    int writes = 0;
    std::unique_ptr<CatSync> sync;

    void makeSync() {
        AccountSession::Storage storage{[this](const std::string& key) -> std::optional<json> {
                                            auto it = defaults.find(key);
                                            if (it == defaults.end())
                                                return std::nullopt;
                                            return it->second;
                                        },
                                        [this](const std::string& key, std::optional<json> value) {
                                            if (value)
                                                defaults[key] = *value;
                                            else
                                                defaults.erase(key);
                                        }};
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
    EXPECT_EQ(sync->state(), SyncState::signedIn());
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

} // namespace px::test
