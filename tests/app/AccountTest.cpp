// The app's account wiring on fakes: the token from the keychain at start, the sign-out hook, and
// a keychain that cannot keep the token.
#include "app/account/Account.h"
#include "app/core/AppSettings.h"
#include "kit/core/Background.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/MemoryDefaults.h"
#include "platform/fake/MemoryKeychain.h"

#include <gtest/gtest.h>

using namespace px;

namespace {

struct AccountWiring : ::testing::Test {
    MemoryDefaults defaults;
    VirtualMainQueue queue;
    InlineBackground background;
    MemoryKeychain keychain;
    FakeWallClock clock;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<Account> account;

    void make() {
        settings = std::make_unique<AppSettings>(defaults, queue);
        settings->set(&SettingsValues::cats, CatProfile::defaults());
        queue.runPending();
        // A base on a closed port: the sign-out notice finds nobody and is forgotten.
        account =
            std::make_unique<Account>(Account::Parts{defaults, queue, background, background, keychain, clock,
                                                     settings.get(), "Werkbank", "http://127.0.0.1:1"});
    }
    void start() {
        account->start();
        queue.runPending();
    }
};

} // namespace

TEST_F(AccountWiring, ConfiguresTheClientForThisComputer) {
    make();
    EXPECT_EQ(account->client().clientName(), "mac");
    EXPECT_EQ(account->client().deviceName(), "Werkbank");
    defaults.set(Account::deviceNameKey, "Katzenrechner");
    make();
    EXPECT_EQ(account->client().deviceName(), "Katzenrechner");
    EXPECT_EQ(account->client().base(), "http://127.0.0.1:1");
    defaults.set(APIClient::baseKey, "http://localhost:9000");
    EXPECT_EQ(account->client().base(), "http://localhost:9000");
}

TEST_F(AccountWiring, RestoresFromTheKeychainAndSignOutEmptiesThePets) {
    ASSERT_TRUE(keychain.save(APIClient::keychainService, "token", "tok"));
    defaults.set(AccountSession::emailKey, "katze@example.org");
    make();
    EXPECT_FALSE(account->session().isSignedIn()); // nothing before start
    int changes = 0;
    auto c = account->changed.connect([&] { ++changes; });
    start();
    EXPECT_TRUE(account->session().isSignedIn());
    EXPECT_EQ(account->session().email(), "katze@example.org");
    EXPECT_GT(changes, 0);

    account->session().signOut(false);
    queue.runPending();
    EXPECT_FALSE(account->session().isSignedIn());
    EXPECT_TRUE(keychain.items().empty());
    EXPECT_TRUE(settings->values().cats.empty());
    EXPECT_FALSE(defaults.contains(AccountSession::emailKey));
}

TEST_F(AccountWiring, KeychainThatCannotKeepTheTokenKeepsItForThisRunOnly) {
    keychain.available = false;
    make();
    start();
    EXPECT_FALSE(account->session().isSignedIn());
    // Said before anyone signs in: the sign-in form shows it.
    EXPECT_EQ(account->storageNotice(), Account::keychainUnavailable);

    account->client().storeToken("tok-in-memory");
    queue.runPending();
    EXPECT_EQ(account->client().token(), "tok-in-memory");
    EXPECT_EQ(account->storageNotice(), Account::keychainUnavailable);
    // Never written anywhere else.
    for (auto& key : defaults.keys())
        EXPECT_EQ(defaults.value(key)->dump().find("tok-in-memory"), std::string::npos) << key;

    // A sign-out leaves the keychain as it was: the next sign-in is told again.
    account->session().signOut(false);
    queue.runPending();
    EXPECT_EQ(account->storageNotice(), Account::keychainUnavailable);

    // Once the keychain works again the notice goes.
    keychain.available = true;
    account->client().storeToken("tok2");
    queue.runPending();
    EXPECT_FALSE(account->storageNotice());
    EXPECT_EQ(keychain.items().at({APIClient::keychainService, "token"}), "tok2");
}

TEST_F(AccountWiring, UnreadableKeychainAtStartMeansSignedOut) {
    defaults.set(AccountSession::emailKey, "katze@example.org");
    keychain.available = false;
    make();
    start();
    EXPECT_FALSE(account->session().isSignedIn());
    EXPECT_TRUE(defaults.contains(AccountSession::emailKey)); // kept for the next run
}

TEST_F(AccountWiring, AForcedSignOutRemembersTheAddressForTheNextSignIn) {
    ASSERT_TRUE(keychain.save(APIClient::keychainService, "token", "tok"));
    defaults.set(AccountSession::emailKey, "katze@example.org");
    make();
    start();
    ASSERT_TRUE(account->session().isSignedIn());
    EXPECT_FALSE(account->lastEmail());
    // The service no longer knows the session.
    account->session().signOut(true);
    queue.runPending();
    EXPECT_EQ(account->lastEmail(), "katze@example.org");
    EXPECT_FALSE(defaults.contains(AccountSession::emailKey));

    // A sign-out the user asked for remembers nothing.
    defaults.set(AccountSession::emailKey, "hund@example.org");
    ASSERT_TRUE(keychain.save(APIClient::keychainService, "token", "tok2"));
    make();
    start();
    ASSERT_TRUE(account->session().isSignedIn());
    account->session().signOut(false);
    queue.runPending();
    EXPECT_FALSE(account->lastEmail());
}
