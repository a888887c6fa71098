// The app's account wiring keeps the settings' pets and the dog store in step with the account on
// a real px-service: edits go out a moment later, the sync's own writes never echo, a sign-out
// sends nothing.
#include "app/account/Account.h"
#include "app/core/AppSettings.h"
#include "app/core/DogStore.h"
#include "kit/api/PetSyncAnswer.h"
#include "kit/api/PetSyncPush.h"
#include "kit/api/PetsAPI.h"
#include "kit/core/Background.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "kit/sprites/Dogs.h"
#include "platform/fake/MemoryDefaults.h"
#include "platform/fake/MemoryKeychain.h"
#include "tests/app/AccountOnService.h"
#include "tests/service/ServiceSignIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

using namespace px;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct AccountSync : test::AccountOnService {
    std::string token; // the program's
    std::string other; // another device's

    // A fresh session of the account, as a device that signs in gets one; why not, when not.
    std::string signIn(std::string& why) {
        return test::signInOnService(service.base(), "katze@example.org", "test", "", &why);
    }

    void SetUp() override {
        ASSERT_TRUE(service.running());
        std::string why;
        token = signIn(why);
        ASSERT_FALSE(token.empty()) << why;
        other = signIn(why);
        ASSERT_FALSE(other.empty()) << why;
        ASSERT_TRUE(keychain.save(APIClient::keychainService, "token", token));
        defaults.set(AccountSession::emailKey, "katze@example.org");

        startAccount(CatProfile::defaults());
        ASSERT_TRUE(account->session().isSignedIn());
    }

    // What the service holds for the account, as another device reads it.
    PetSyncAnswer remote() {
        auto r = APIClient(service.base(), other).call("GET", "sync/pets");
        EXPECT_TRUE(r) << r.error().message;
        auto a = PetSyncAnswer::read(r ? *r : "");
        EXPECT_TRUE(a);
        return a ? *a : PetSyncAnswer{};
    }
    std::size_t liveCats() {
        auto cats = remote().cats;
        return std::size_t(std::ranges::count_if(cats, [](const ServerCat& c) { return !c.deleted; }));
    }
    // Moves both clocks on.
    void wait(double seconds) {
        clock.advance(seconds);
        queue.advance(seconds);
    }
};

} // namespace

TEST_F(AccountSync, StartSendsThePetsAndEditsFollowTwoSecondsLater) {
    // The run at start sent this computer's pets.
    EXPECT_EQ(liveCats(), CatProfile::defaults().size());
    EXPECT_TRUE(account->sync().lastSync());

    auto cats = settings->values().cats;
    cats[0].name = "Umbenannt";
    wait(1);
    settings->set(&SettingsValues::cats, cats);
    wait(1.5);
    EXPECT_NE(remote().cats[0].name, "Umbenannt");
    wait(1);
    EXPECT_EQ(remote().cats[0].name, "Umbenannt");
}

TEST_F(AccountSync, PetsAndDogsFromElsewhereArriveWithoutBeingSentBack) {
    // Another device adds a cat and a dog.
    CatProfile cat = CatProfile::makeNew(CatProfile::defaults());
    cat.id = "cat-fremd";
    cat.name = "Fremd";
    SyncState stamps;
    stamps.updatedAt[cat.id] = std::int64_t(clock.now() * 1000) + 1000;
    json body = PetSyncPush{{cat}, {}, &stamps, {}}.body();
    body["pets"].push_back({{"id", "dog-1a2b3c4d"},
                            {"species", "hund"},
                            {"profile", {{"name", "Bello"}, {"species", "dog"}, {"sprite", "balu"}}},
                            {"updatedAt", 5}});
    ASSERT_TRUE(APIClient(service.base(), other).call("PUT", "sync/pets", {}, body));

    wait(1);
    auto before = *account->sync().lastSync();
    account->sync().sync();
    queue.runPending();
    const auto& cats = settings->values().cats;
    EXPECT_TRUE(std::ranges::any_of(cats, [](const CatProfile& c) { return c.name == "Fremd"; }));
    ASSERT_EQ(dogs->dogs().size(), 1u);
    EXPECT_EQ(dogs->dogs()[0].id, "dog-1a2b3c4d");
    EXPECT_EQ(dogs->dogs()[0].name, "Bello");
    EXPECT_GT(*account->sync().lastSync(), before);

    // The list the sync wrote is not pushed back as an edit.
    auto synced = *account->sync().lastSync();
    wait(5);
    EXPECT_EQ(*account->sync().lastSync(), synced);
}

TEST_F(AccountSync, SignOutEmptiesTheListHereOnlyAndForgetsTheDogs) {
    dogs->accountChanged({}); // nothing yet
    account->session().signOut(false);
    queue.runPending();
    wait(5);
    EXPECT_TRUE(settings->values().cats.empty());
    EXPECT_TRUE(account->sync().dogs().empty());
    EXPECT_EQ(account->sync().state(), SyncState{});
    // The service still has every pet.
    EXPECT_EQ(liveCats(), CatProfile::defaults().size());
}

TEST_F(AccountSync, AnExpiredSessionDuringASyncSignsOutOnce) {
    int signOuts = 0;
    auto c = account->session().changed.connect([&] {
        if (!account->session().isSignedIn())
            ++signOuts;
    });
    ASSERT_TRUE(APIClient(service.base(), token).call("POST", "auth/logout", {}, json::object()));
    account->sync().sync();
    account->sync().sync();
    queue.runPending();
    EXPECT_EQ(signOuts, 1);
    EXPECT_FALSE(account->session().isSignedIn());
    EXPECT_EQ(account->session().notice(), AccountSession::expiredNotice);
    EXPECT_TRUE(settings->values().cats.empty());
    // The service kept the pets; a signed-out computer sends nothing.
    wait(61);
    EXPECT_EQ(account->sync().lastError(), AccountSession::expiredNotice);
}

// The user's own service went away while a cat was renamed: the rename goes out as soon as the
// service answers again, not a minute later.
TEST_F(AccountSync, AnEditMadeWhileTheServiceWasAwayGoesOutWhenItAnswersAgain) {
    service.stop(SIGKILL);
    ownService.phase = OwnServiceStatus::Phase::away;
    ownServiceChanged.emit();
    auto cats = settings->values().cats;
    cats[0].name = "Umbenannt";
    settings->set(&SettingsValues::cats, cats);
    wait(3);
    ASSERT_TRUE(account->sync().lastError());

    service.restart();
    ASSERT_TRUE(service.running());
    ownService.phase = OwnServiceStatus::Phase::answering;
    ownServiceChanged.emit();
    queue.runPending();
    EXPECT_FALSE(account->sync().lastError()) << *account->sync().lastError();
    auto names = remote().cats;
    EXPECT_TRUE(std::ranges::any_of(names, [](const ServerCat& c) { return c.name == "Umbenannt"; }));
}

// A token the service does not know (a reset database, a revoked session) signs the user out and
// takes the pets off this computer; they are kept aside, and signing in to the account again
// brings back those the service lacks: here, all of them, none of which had reached it.
struct AccountKeptHousehold : test::AccountOnService {};

TEST_F(AccountKeptHousehold, AnUnknownTokensSignOutKeepsThePetsAndTheNextSignInBringsThemBack) {
    auto& f = *this;
    ASSERT_TRUE(f.service.running());
    ASSERT_TRUE(f.keychain.save(APIClient::keychainService, "token", "a-token-nobody-issued"));
    f.defaults.set(AccountSession::emailKey, "katze@example.org");
    auto household = CatProfile::defaults();
    household.push_back(CatProfile::makeNew(household));
    f.startAccount(household);
    // The start's first run meets a 401.
    f.queue.runPending();
    ASSERT_FALSE(f.account->session().isSignedIn());
    EXPECT_EQ(f.account->session().notice(), AccountSession::expiredNotice);
    EXPECT_TRUE(f.settings->values().cats.empty());

    std::vector<fs::path> kept;
    for (auto& e : fs::directory_iterator(f.dir.path / "kept"))
        kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    const std::string keptText = fileText(kept[0]);
    auto doc = json::parse(keptText);
    EXPECT_EQ(doc["email"], "katze@example.org");
    EXPECT_EQ(doc["cats"].size(), household.size());
    EXPECT_EQ(fs::status(kept[0]).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Signing in again, as the sign-in page does.
    std::optional<std::string> code;
    f.account->session().requestCode(
        "katze@example.org", [&](APIResult<std::optional<std::string>> r) { code = r ? *r : std::nullopt; });
    f.queue.runPending();
    ASSERT_TRUE(code);
    bool signedIn = false;
    f.account->session().verify("katze@example.org", *code,
                                [&](APIResult<void> r) { signedIn = r.has_value(); });
    f.queue.runPending();
    ASSERT_TRUE(signedIn);
    f.clock.advance(5);
    f.queue.advance(5);

    EXPECT_EQ(f.settings->values().cats, household);
    auto remote = APIClient(f.service.base(), f.account->client().token()).call("GET", "sync/pets");
    ASSERT_TRUE(remote) << remote.error().message;
    auto answer = PetSyncAnswer::read(*remote);
    ASSERT_TRUE(answer);
    std::set<std::string> onService;
    for (auto& c : answer->cats)
        if (!c.deleted)
            onService.insert(c.name);
    std::set<std::string> names;
    for (auto& c : household)
        names.insert(c.name);
    EXPECT_EQ(onService, names);
    // The file is marked as brought back, its content as it was: a later sign-in brings nothing
    // back twice.
    EXPECT_FALSE(fs::exists(kept[0]));
    auto marked = kept[0].parent_path() / (kept[0].stem().string() + ".restored.json");
    EXPECT_EQ(fileText(marked), keptText);
}

namespace {

// The account as a fresh sign-in on the sign-in page gets it.
bool signInAgain(test::AccountOnService& f, const std::string& email) {
    std::optional<std::string> code;
    f.account->session().requestCode(
        email, [&](APIResult<std::optional<std::string>> r) { code = r ? *r : std::nullopt; });
    f.queue.runPending();
    if (!code)
        return false;
    bool signedIn = false;
    f.account->session().verify(email, *code, [&](APIResult<void> r) { signedIn = r.has_value(); });
    f.queue.runPending();
    return signedIn;
}

std::vector<fs::path> keptFiles(const fs::path& folder) {
    std::vector<fs::path> kept;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec))
        kept.push_back(e.path());
    return kept;
}

} // namespace

// A household of cats and dogs (a sample dog and one of the user's own) on a service that loses
// its database: the forced sign-out keeps every pet, and the next sign-in brings all of them back,
// dogs with their names and breeds and the ids their needs are kept under here.
TEST_F(AccountKeptHousehold, CatsAndDogsComeBackAfterTheServiceLostItsDatabase) {
    auto& f = *this;
    ASSERT_TRUE(f.service.running());
    const std::string email = "beides@example.org";
    auto token = test::signInOnService(f.service.base(), email, "test", "");
    ASSERT_FALSE(token.empty());
    ASSERT_TRUE(f.keychain.save(APIClient::keychainService, "token", token));
    f.defaults.set(AccountSession::emailKey, email);
    APIClient onboarding(f.service.base(), token);
    ASSERT_TRUE(onboarding.call("POST", "pets/samples", {}, json{{"keys", {"balu"}}}));
    ASSERT_TRUE(onboarding.call("PUT", "sync/pets", {},
                                PetsAPI::dogBody("dog-0badcafe", "Bello", Dogs::breed("milo"), 5)));
    auto household = CatProfile::defaults();
    f.startAccount(household);
    f.queue.runPending();
    ASSERT_TRUE(f.account->session().isSignedIn());
    const auto dogs = f.dogs->dogs();
    ASSERT_EQ(dogs.size(), 2u);

    // The service starts over with an empty database.
    f.service.stop(SIGTERM);
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(f.service.db().string() + suffix);
    f.service.restart();
    ASSERT_TRUE(f.service.running());
    f.account->sync().sync();
    f.queue.runPending();
    ASSERT_FALSE(f.account->session().isSignedIn());
    EXPECT_TRUE(f.settings->values().cats.empty());
    EXPECT_TRUE(f.dogs->dogs().empty());
    auto kept = keptFiles(f.dir.path / "kept");
    ASSERT_EQ(kept.size(), 1u);
    auto doc = json::parse(fileText(kept[0]));
    EXPECT_EQ(doc["cats"].size(), household.size());
    EXPECT_EQ(doc["dogs"].size(), 2u);

    ASSERT_TRUE(signInAgain(f, email));
    f.clock.advance(5);
    f.queue.advance(5);
    EXPECT_EQ(f.settings->values().cats, household);
    EXPECT_EQ(f.dogs->dogs(), dogs);
    // The service has them all again.
    auto remote = APIClient(f.service.base(), f.account->client().token()).call("GET", "sync/pets");
    ASSERT_TRUE(remote) << remote.error().message;
    auto answer = PetSyncAnswer::read(*remote);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->dogs, dogs);
    EXPECT_EQ(std::ranges::count_if(answer->cats, [](const ServerCat& c) { return !c.deleted; }),
              std::ptrdiff_t(household.size()));
}

// Where the household cannot be kept (the folder cannot take the file, as on a full disk), the
// forced sign-out takes nothing off this computer and says why; the next sign-in keeps them.
TEST_F(AccountKeptHousehold, AHouseholdThatCannotBeKeptStaysOnThisComputer) {
    auto& f = *this;
    ASSERT_TRUE(f.service.running());
    // Where the folder belongs there is a file.
    std::ofstream(f.dir.path / "kept") << "";
    ASSERT_TRUE(f.keychain.save(APIClient::keychainService, "token", "a-token-nobody-issued"));
    f.defaults.set(AccountSession::emailKey, "katze@example.org");
    auto household = CatProfile::defaults();
    f.startAccount(household);
    f.queue.runPending();
    ASSERT_FALSE(f.account->session().isSignedIn());
    EXPECT_EQ(f.settings->values().cats, household);

    // Room again: the sign-in writes the household after all, and brings it back.
    fs::remove(f.dir.path / "kept");
    ASSERT_TRUE(signInAgain(f, "katze@example.org"));
    f.clock.advance(5);
    f.queue.advance(5);
    EXPECT_EQ(f.settings->values().cats, household);
    ASSERT_EQ(keptFiles(f.dir.path / "kept").size(), 1u);
    EXPECT_TRUE(keptFiles(f.dir.path / "kept")[0].string().ends_with(".restored.json"));
}
