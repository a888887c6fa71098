// The onboarding model on the program's real parts against px-service: the account with its pet
// sync over the settings and the dog store, the onboarding calls and the sample-pet calls. What the
// user picks ends up in the account and, through the sync, on this computer.
#include "app/account/Account.h"
#include "app/core/AppSettings.h"
#include "app/core/DogStore.h"
#include "app/onboarding/OnboardingModel.h"
#include "app/onboarding/ServicePets.h"
#include "kit/api/PetSyncAnswer.h"
#include "kit/core/Background.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "kit/onboarding/OnboardingAPI.h"
#include "kit/sprites/Dogs.h"
#include "platform/fake/MemoryDefaults.h"
#include "platform/fake/MemoryKeychain.h"
#include "tests/app/AccountOnService.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace px;
using nlohmann::json;

namespace {

const char* const email = "neu@example.org";

struct OnboardingOnService : test::AccountOnService {
    std::unique_ptr<OnboardingAPI> api;
    std::unique_ptr<ServicePets> pets;
    std::vector<std::string> syncErrors; // what each sync run of the model reported
    bool finished = false;

    void SetUp() override {
        ASSERT_TRUE(service.running());
        startAccount({}); // a new user: no pets, nobody signed in
        ASSERT_FALSE(account->session().isSignedIn());
        api = std::make_unique<OnboardingAPI>(account->client(), background, queue);
        pets = std::make_unique<ServicePets>(account->client(), clock, background, queue);
    }

    // Signs in by the code the local service hands back, as the sign-in page does.
    void signIn() {
        std::optional<std::string> code;
        account->session().requestCode(email, [&](auto r) {
            ASSERT_TRUE(r.has_value());
            code = **r;
        });
        queue.runPending();
        ASSERT_TRUE(code.has_value());
        bool ok = false;
        account->session().verify(email, *code, [&](auto r) { ok = r.has_value(); });
        queue.runPending();
        ASSERT_TRUE(ok);
    }

    std::unique_ptr<OnboardingModel> model(OnboardingModel::Step step) {
        OnboardingModel::Context c{queue, defaults, account->session(), clock, *api, *pets};
        c.sync = [this](std::function<void(std::optional<std::string>)> done) {
            auto& sync = account->sync();
            sync.sync([this, &sync, done] {
                syncErrors.push_back(sync.lastError().value_or(""));
                done(sync.lastError());
            });
        };
        c.cats = [this] { return settings->values().cats; };
        c.setCats = [this](std::vector<CatProfile> cats) {
            settings->set(&SettingsValues::cats, std::move(cats));
        };
        c.dogs = [this] { return dogs->dogs(); };
        c.shouldAskAutostart = [] { return false; };
        c.newId = [] { return std::string("own-dog-1"); };
        auto m = std::make_unique<OnboardingModel>(std::move(c), step, false);
        m->onFinish = [this] { finished = true; };
        return m;
    }

    // The live pets of the account as another device reads them: "name/species" each, sorted.
    std::vector<std::string> remotePets() {
        APIClient client(service.base(), std::nullopt);
        auto started = client.call("POST", "auth/start", {}, json{{"email", email}}, false);
        auto verified = client.call("POST", "auth/verify", {},
                                    json{{"email", email},
                                         {"code", started ? json::parse(*started).value("devCode", "") : ""},
                                         {"client", "test"}},
                                    false);
        auto token = verified ? json::parse(*verified).value("token", "") : "";
        auto r = APIClient(service.base(), token).call("GET", "sync/pets");
        std::vector<std::string> out;
        if (!r)
            return out;
        const auto all = json::parse(*r);
        for (const auto& p : all["pets"])
            if (!p.value("deleted", false))
                out.push_back(p.value("name", "") + "/" + p.value("species", ""));
        std::sort(out.begin(), out.end());
        return out;
    }

    static std::vector<std::string> names(const std::vector<CatProfile>& list) {
        std::vector<std::string> out;
        for (const auto& p : list)
            out.push_back(p.name);
        std::sort(out.begin(), out.end());
        return out;
    }
};

} // namespace

TEST_F(OnboardingOnService, ChosenSamplesAndAnOwnDogReachTheAccountAndThisComputer) {
    auto m = model(OnboardingModel::Step::signIn);
    signIn();
    m->signedIn();
    queue.runPending();
    ASSERT_EQ(m->step(), OnboardingModel::Step::household) << m->message().value_or("");
    EXPECT_FALSE(m->secondDevice());

    m->toggleKind(Species::hund); // cats and dogs
    m->next();
    queue.runPending();
    ASSERT_EQ(m->step(), OnboardingModel::Step::pets) << m->message().value_or("");
    // The service's samples for both kinds, every one chosen when first offered.
    ASSERT_EQ(m->samples("katze").size(), 4u);
    ASSERT_EQ(m->samples("hund").size(), 3u);
    for (const auto& s : m->samples())
        EXPECT_TRUE(m->sampleChosen(s.key)) << s.key;

    // Two cats stay chosen; instead of the sample dogs a dog of the user's own.
    for (const char* key : {"flocke", "paula", "balu", "frieda", "milo"})
        m->toggleSample(key);
    m->setNewDogName("Rex");
    m->setNewBreed(0);
    m->addOwnDog();
    ASSERT_EQ(m->ownDogs().size(), 1u);

    m->next();
    queue.runPending();
    ASSERT_EQ(m->step(), OnboardingModel::Step::done) << m->message().value_or("");
    EXPECT_TRUE(std::all_of(syncErrors.begin(), syncErrors.end(), [](auto& e) { return e.empty(); }));
    queue.runPending(); // the settings record saves itself

    // The adopted samples live here under ids of their own; they count once, as pets already here.
    EXPECT_EQ(m->petNames(), (std::vector<std::string>{"Mimi", "Kasimir", "Rex"}));
    EXPECT_EQ(m->samples("katze").size(), 2u); // Flocke and Paula, still on offer
    EXPECT_EQ(names(settings->values().cats), (std::vector<std::string>{"Kasimir", "Mimi"}));
    EXPECT_EQ(names(dogs->dogs()), std::vector<std::string>{"Rex"});
    EXPECT_EQ(remotePets(), (std::vector<std::string>{"Kasimir/katze", "Mimi/katze", "Rex/hund"}));

    // The closing page completes onboarding on the service after its pause.
    clock.advance(OnboardingModel::finishDelay + 0.1);
    queue.advance(OnboardingModel::finishDelay + 0.1);
    EXPECT_TRUE(finished);
    std::optional<OnboardingStatus> status;
    api->status([&](auto r) {
        if (r)
            status = *r;
    });
    queue.runPending();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->completed);
    EXPECT_EQ(status->household, Household::both);
}

TEST_F(OnboardingOnService, AnAccountOnboardedElsewhereUnlocksWithItsPets) {
    // A first device went through the onboarding with one sample cat.
    {
        auto first = model(OnboardingModel::Step::signIn);
        signIn();
        first->signedIn();
        queue.runPending();
        first->next();
        queue.runPending();
        for (const char* key : {"kasimir", "flocke", "paula"})
            first->toggleSample(key);
        first->next();
        queue.runPending();
        clock.advance(OnboardingModel::finishDelay + 0.1);
        queue.advance(OnboardingModel::finishDelay + 0.1);
        ASSERT_TRUE(finished);
    }
    // This computer signs out and in again, with nothing of its own.
    account->session().signOut(false);
    queue.runPending();
    EXPECT_TRUE(settings->values().cats.empty());

    finished = false;
    auto m = model(OnboardingModel::Step::signIn);
    signIn();
    m->signedIn();
    queue.runPending();
    EXPECT_TRUE(m->secondDevice());
    EXPECT_TRUE(finished) << "no steps left: the finish comes right after the sign-in work";
    EXPECT_EQ(names(settings->values().cats), std::vector<std::string>{"Mimi"});
}
