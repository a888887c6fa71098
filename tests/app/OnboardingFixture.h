/*
 * Supplies everything an onboarding model needs, so that a test can script answers and failures
 * and then read back what was asked. The service and pet fakes, the sync and several context
 * callbacks write to one shared log, which keeps the order of calls across them. SetUp() builds
 * the client and session first; context() then binds them and the fakes to a model. Fakes change
 * their state during the call but post the answer, so a test has to turn the queue before looking
 * at what the model made of it.
 */
#pragma once
// The onboarding models over a real session against px-service (sign-in by code), with the
// onboarding state, the sample pets, the pet sync and presence as recording stand-ins. Virtual
// main-queue time: requests run at once, their answers wait on the queue until the test turns it.
#include "app/onboarding/OnboardingGate.h"
#include "app/onboarding/OnboardingModel.h"
#include "app/onboarding/OnboardingPets.h"
#include "kit/api/APIClient.h"
#include "kit/api/AccountSession.h"
#include "kit/core/Background.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "kit/onboarding/OnboardingService.h"
#include "platform/fake/MemoryDefaults.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace px::test {

// Everything the stand-ins were asked, in order.
struct CallLog {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    // Compares whole lines: "adopt mimi" does not count "adopt mimi tiger".
    std::size_t count(const std::string& line) const {
        return std::size_t(std::count(lines.begin(), lines.end(), line));
    }
};

// Plays the server's onboarding record. A planned failure goes before a planned answer, and with
// neither the current state is sent.
struct FakeOnboardingService final : OnboardingService {
    MainQueue& queue;
    CallLog& log;
    OnboardingStatus state;
    std::deque<APIError> failures;        // the next calls fail with these, one each
    std::deque<OnboardingStatus> answers; // the next calls answer these before `state`
    FakeOnboardingService(MainQueue& q, CallLog& l) : queue(q), log(l) {}

    // Uses up at most one planned outcome per call; a failure leaves the planned answers for later
    // calls. The outcome is captured by value, since the locals are gone when the queue runs the
    // callback, and later changes to the state do not alter an answer already posted.
    void answer(Done done) {
        if (!failures.empty()) {
            auto e = failures.front();
            failures.pop_front();
            queue.post([done, e] { done(std::unexpected(e)); });
            return;
        }
        auto s = state;
        if (!answers.empty()) {
            s = answers.front();
            answers.pop_front();
        }
        queue.post([done, s] { done(s); });
    }
    void status(Done done) override {
        log.add("status");
        answer(std::move(done));
    }
    void setHousehold(Household h, Done done) override {
        log.add("household " + std::string(household::serverValue(h)));
        // Must be checked before answer(), which removes the failure from the queue. A call due to
        // fail leaves the record as it was; a planned answer does not stop the change, it only
        // replaces what is sent back.
        if (failures.empty())
            state.household = h;
        answer(std::move(done));
    }
    void complete(Done done) override {
        log.add("complete");
        // As with the household, a failing call must not mark the record completed, so the check
        // comes before answer().
        if (failures.empty())
            state.completed = true;
        answer(std::move(done));
    }
};

// Each call is logged even when it fails, but adopted and dogsAdded grow only on success.
struct FakeOnboardingPets final : OnboardingPets {
    MainQueue& queue;
    CallLog& log;
    std::vector<SamplePet> offered;
    std::vector<std::string> adopted;                           // every key the account got
    std::vector<std::pair<std::string, std::string>> dogsAdded; // name, breed
    // By call ("samples", "adopt", "addDog"): the outcomes of the next calls, a failure or none.
    std::map<std::string, std::deque<std::optional<APIError>>> failures;
    FakeOnboardingPets(MainQueue& q, CallLog& l) : queue(q), log(l) {}

    // Takes the next planned outcome for a call. An empty entry stands for a planned success, so
    // {none, error} lets the first call through and fails the second; with nothing planned, the
    // call succeeds.
    std::optional<APIError> failure(const std::string& call) {
        auto& f = failures[call];
        if (f.empty())
            return std::nullopt;
        auto e = f.front();
        f.pop_front();
        return e;
    }
    void samples(Household h, std::function<void(APIResult<std::vector<SamplePet>>)> done) override {
        log.add("samples " + std::string(household::serverValue(h)));
        // The copy in the capture is the error itself, taken out of the optional, because the
        // optional ends with this if statement.
        if (auto e = failure("samples"))
            return queue.post([done, e = *e] { done(std::unexpected(e)); });
        std::vector<SamplePet> out;
        // Samples are picked by household and species; one with a species other than these two is
        // never offered.
        for (auto& s : offered)
            if ((s.species == "katze" && household::hasCats(h)) ||
                (s.species == "hund" && household::hasDogs(h)))
                out.push_back(s);
        queue.post([done, out] { done(out); });
    }
    void adopt(std::vector<std::string> keys, std::function<void(APIResult<void>)> done) override {
        std::string line = "adopt";
        for (auto& k : keys)
            line += " " + k;
        log.add(line);
        if (auto e = failure("adopt"))
            return queue.post([done, e = *e] { done(std::unexpected(e)); });
        // Recorded before the answer is posted, so a sync started from the callback already finds
        // the new keys. Keys are not checked against the offered samples and repeats are kept.
        adopted.insert(adopted.end(), keys.begin(), keys.end());
        queue.post([done] { done({}); });
    }
    void addDog(std::string name, DogBreed breed, std::function<void(APIResult<void>)> done) override {
        log.add("addDog " + name + " " + breed.key);
        if (auto e = failure("addDog"))
            return queue.post([done, e = *e] { done(std::unexpected(e)); });
        // Only the breed's key is kept, so tests compare plain pairs of name and key.
        dogsAdded.emplace_back(name, breed.key);
        queue.post([done] { done({}); });
    }
};

// Starts from the first default cat to get a full profile, then puts the sample's key and name in.
// syncNow() later replaces the id.
inline SamplePet sampleCat(const std::string& key, const std::string& name) {
    CatProfile p = CatProfile::defaults()[0];
    p.id = key;
    p.name = name;
    return SamplePet{key, "katze", name, p, std::nullopt, std::nullopt};
}
// Carries no cat profile, and that is how syncNow() recognises it as a dog.
inline SamplePet sampleDog(const std::string& key, const std::string& name) {
    return SamplePet{key, "hund", name, std::nullopt, std::nullopt, std::nullopt};
}

// The order of members matters: the service needs the directory's path, and the fakes need the
// queue and the log. Destruction runs the other way, so the session goes before the client, clock
// and queue it was given, and the service before its directory.
struct OnboardingFixture : ::testing::Test {
    TempDir dir{"px-onboarding"};
    ServiceProcess service{dir.path / "service.sqlite"};
    VirtualMainQueue queue;
    InlineBackground background;
    FakeWallClock clock{double(std::time(nullptr))};
    MemoryDefaults defaults;
    std::unique_ptr<APIClient> client;
    std::unique_ptr<AccountSession> session;
    CallLog log;
    FakeOnboardingService api{queue, log};
    FakeOnboardingPets pets{queue, log};
    // The settings record's cats and the account's dogs as the sync leaves them.
    std::vector<CatProfile> cats;
    std::vector<CatProfile> dogs;
    // Each entry makes one sync fail with that message; once they are used up, syncs succeed
    // again.
    std::deque<std::string> syncFailures;
    std::vector<std::string> notes;
    bool reduceMotion = false;
    bool shouldAsk = true;
    std::optional<Error> loginItemFailure;
    // One entry per successful change of the login item, in order; a failed one leaves no trace.
    std::vector<bool> loginItem;
    int ids = 0;

    void SetUp() override {
        ASSERT_TRUE(service.running());
        APIClient::Config c;
        c.defaultBase = "https://purrmanorix.example";
        // The address is asked from the running service, so the default base above is not the one
        // meant to be used.
        c.configuredBase = [this] { return std::optional<std::string>(service.base()); };
        // Reports every variable as unset, so the environment of the machine running the tests
        // cannot steer the client.
        c.environment = [](const char*) -> std::optional<std::string> { return std::nullopt; };
        client = std::make_unique<APIClient>(c);
        // The session's storage is the fixture's defaults: a value is written, an empty optional
        // removes the key. Because the defaults outlive a session, relaunch() can pick up the
        // stored sign-in.
        AccountSession::Storage storage{[this](const std::string& key) { return defaults.value(key); },
                                        [this](const std::string& key, std::optional<nlohmann::json> v) {
                                            if (v)
                                                defaults.set(key, *v);
                                            else
                                                defaults.remove(key);
                                        }};
        session = std::make_unique<AccountSession>(*client, storage, queue, background, clock);
        session->restore();
    }

    // A new session over the same defaults and client, as after a restart: signed in, but without
    // the status a sign-in answer brings.
    void relaunch(bool restore = true) {
        AccountSession::Storage storage{[this](const std::string& key) { return defaults.value(key); },
                                        [this](const std::string& key, std::optional<nlohmann::json> v) {
                                            if (v)
                                                defaults.set(key, *v);
                                            else
                                                defaults.remove(key);
                                        }};
        // The old session is destroyed by this assignment. Hooks set on it are lost, and models or
        // gates that were given it have to be made anew.
        session = std::make_unique<AccountSession>(*client, storage, queue, background, clock);
        if (restore)
            session->restore();
    }

    // Signs in by code against the service, as the sign-in page does.
    void signIn(const std::string& email = "katze@example.org") {
        // The callbacks below capture locals by reference, so they have to run before this
        // function returns; runPending() sees to that after each request.
        std::optional<std::string> code;
        session->requestCode(email, [&](auto r) {
            ASSERT_TRUE(r.has_value());
            // The first star unwraps the result, the second the code inside it: the answer itself
            // carries the code, so no mail is needed.
            code = **r;
        });
        queue.runPending();
        ASSERT_TRUE(code.has_value());
        bool ok = false;
        session->verify(email, *code, [&](auto r) { ok = r.has_value(); });
        queue.runPending();
        // On failure this returns from signIn() only, so a test that depends on the sign-in can
        // check the session itself.
        ASSERT_TRUE(ok);
    }

    // The sync: local cats go up; the adopted samples and added dogs come down. As with the
    // service, an adopted sample arrives under an id of its own, not under its key.
    void syncNow(std::function<void(std::optional<std::string>)> done) {
        log.add("sync");
        std::optional<std::string> error;
        // A failing sync uses up one planned message and leaves the cats and dogs untouched.
        if (!syncFailures.empty()) {
            error = syncFailures.front();
            syncFailures.pop_front();
        } else {
            // Goes through everything adopted so far on each sync, not just what is new, so the
            // check by id is what prevents duplicates. The key "mimi" arrives as "pet-mimi" once,
            // however often the sync runs; a key that is not among the offered samples brings
            // nothing.
            for (auto& key : pets.adopted) {
                for (auto& s : pets.offered) {
                    if (s.key != key)
                        continue;
                    const std::string id = "pet-" + key;
                    auto has = [&](const std::vector<CatProfile>& l) {
                        return std::any_of(l.begin(), l.end(), [&](auto& p) { return p.id == id; });
                    };
                    if (s.cat && !has(cats)) {
                        cats.push_back(*s.cat);
                        cats.back().id = id;
                    }
                    // A sample without a cat profile becomes a dog with a minimal profile.
                    // Profiles say "dog" where samples say "hund".
                    if (!s.cat && !has(dogs)) {
                        CatProfile d;
                        d.id = id;
                        d.name = s.name;
                        d.species = "dog";
                        dogs.push_back(d);
                    }
                }
            }
            for (auto& [name, breed] : pets.dogsAdded) {
                // Added dogs are matched by name alone, so a dog already in the list under that
                // name, adopted ones included, keeps a second from appearing.
                if (std::none_of(dogs.begin(), dogs.end(), [&](auto& p) { return p.name == name; })) {
                    CatProfile d;
                    d.id = "dog-" + name;
                    d.name = name;
                    d.species = "dog";
                    dogs.push_back(d);
                }
            }
        }
        // The lists have already changed at this point; only the news of it waits on the queue.
        queue.post([done, error] { done(error); });
    }

    // Call it after SetUp(), since it dereferences the session. The callbacks capture the fixture,
    // so a model must not outlive it, and they read flags such as shouldAsk and reduceMotion when
    // called, so a test may change these after making the model.
    OnboardingModel::Context context() {
        OnboardingModel::Context c{queue, defaults, *session, clock, api, pets};
        c.sync = [this](auto done) { syncNow(std::move(done)); };
        c.refreshPresence = [this](std::function<void()> done) {
            log.add("presence");
            queue.post(std::move(done));
        };
        c.welcomeArrivals = [this] { log.add("welcome"); };
        c.cats = [this] { return cats; };
        // Replaces the whole list, so cats missing from the new one are gone.
        c.setCats = [this](std::vector<CatProfile> v) {
            log.add("store cats");
            cats = std::move(v);
        };
        c.dogs = [this] { return dogs; };
        c.setLaunchAtLogin = [this](bool on) -> Result<void> {
            // Unlike the queued failures, this one stays in force until the test clears it.
            if (loginItemFailure)
                return std::unexpected(*loginItemFailure);
            loginItem.push_back(on);
            return {};
        };
        c.shouldAskAutostart = [this] { return shouldAsk; };
        c.reduceMotion = [this] { return reduceMotion; };
        c.note = [this](std::string_view line) { notes.emplace_back(line); };
        // Counts up in the fixture, not in the model, so ids stay distinct across several models:
        // dog-id-1, dog-id-2 and so on.
        c.newId = [this] { return "dog-id-" + std::to_string(++ids); };
        return c;
    }

    std::unique_ptr<OnboardingModel> makeModel(OnboardingModel::Step step, std::optional<bool> asks = false) {
        return std::make_unique<OnboardingModel>(context(), step, asks);
    }

    // Turns the queue until nothing more is due now.
    void settle() { queue.runPending(); }

    // Matches a complete line, not a part of one.
    bool noted(const std::string& line) const {
        return std::find(notes.begin(), notes.end(), line) != notes.end();
    }
};

} // namespace px::test
