/*
 * Drives PetHome through scripted service answers and checks the phase, texts, stored record and
 * requests that follow. The fixture keeps one set of fakes while make() can build the model
 * several times, so whatever lies under "home.test" at that moment is the record the new model
 * starts from. round() asks for a refresh and settles the fakes, after which the answer has been
 * taken in. Moving out and back needs the owner's help: leaving ends with left(), arriving with
 * arrived().
 */
#include "kit/presence/PetHome.h"
#include "PresenceFakes.h"

#include <gtest/gtest.h>

#include <deque>

using namespace px;
using namespace px::test;
using PhaseKind = PetHome::Phase::Kind;

namespace {

const HomePlace phone{"ios-1", "ios", "iPhone", 100};
const HomePlace tablet{"ios-2", "ios", "iPad", 200};

HomeStatus elsewhere(const HomePlace& p, std::int64_t serverTime = 1'000'000, int version = 2) {
    return {false, p, version, serverTime};
}
HomeStatus hereAt(std::int64_t serverTime = 1'000'000, int version = 3) {
    return {true, HomePlace{"mac-1", "mac", "Büro", 300}, version, serverTime};
}

// Logs each request before taking its answer, so a refused request shows up in `calls` too.
struct FakeHome final : HomeService {
    std::vector<std::string> calls;
    std::deque<APIResult<HomeStatus>> answers;
    APIResult<HomeStatus> fallback = hereAt();

    // Queued answers go out first, one per request; after that the fallback answers. A test can so
    // queue one error and let the rest of the round succeed.
    APIResult<HomeStatus> next() {
        if (answers.empty())
            return fallback;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    APIResult<HomeStatus> status() override {
        calls.push_back("status");
        return next();
    }
    APIResult<HomeStatus> callHere(const std::optional<std::string>& name) override {
        // "-" stands for a call made without a device name.
        calls.push_back("call " + name.value_or("-"));
        return next();
    }
    APIResult<HomeStatus> setDeviceName(const std::string& name) override {
        calls.push_back("name " + name);
        return next();
    }
};

struct PetHomeTest : ::testing::Test {
    SessionFake fake;
    std::shared_ptr<FakeHome> service = std::make_shared<FakeHome>();
    int syncs = 0, pulls = 0;
    bool pullWorks = true;
    std::function<bool()> holds;
    std::unique_ptr<PetHome> home;
    std::vector<std::string> played;

    // Can run more than once in a test: the counters, `played` and the stored record carry over,
    // while `holds` is replaced by the new model's check. `sync` and `pull` report back at once,
    // so a single round() sees their outcome.
    void make() {
        PetHome::Sync sync;
        sync.sync = [this](std::function<void()> done) {
            ++syncs;
            done();
        };
        sync.pull = [this](std::function<void(bool)> done) {
            ++pulls;
            done(pullWorks);
        };
        sync.setHoldsPets = [this](std::function<bool()> f) { holds = std::move(f); };
        home = std::make_unique<PetHome>(*fake.session, service, sync, fake.storage, "home.test", fake.queue,
                                         fake.background, fake.clock);
        home->onLeave = [this](const HomePlace& p) { played.push_back("leave " + p.name); };
        home->onArrive = [this] { played.push_back("arrive"); };
    }
    void round(bool full = false) {
        home->refresh(full);
        fake.settle();
    }
};

} // namespace

TEST_F(PetHomeTest, FirstPhaseFromSessionAndRecord) {
    fake.defaults["home.test"] = PetHome::Stored{phone, 4}.toJson();
    make();
    EXPECT_EQ(home->phase(), PetHome::Phase::away(phone));
    EXPECT_FALSE(home->showsPets());
    EXPECT_EQ(home->heldVersion(), 4);
    EXPECT_EQ(home->hint(), "Deine Tiere sind gerade auf iPhone.");

    fake.defaults["home.test"] = "kaputt"; // unreadable: no record
    make();
    EXPECT_EQ(home->phase().kind, PhaseKind::here);
    EXPECT_FALSE(home->heldVersion());

    fake.defaults["home.test"] = PetHome::Stored{phone, 4}.toJson();
    // The record still names the phone, so `local` below shows that being signed out outweighs it.
    fake.signOut();
    make();
    EXPECT_EQ(home->phase().kind, PhaseKind::local);
    EXPECT_TRUE(home->sendsState());
    EXPECT_TRUE(holds());
}

TEST_F(PetHomeTest, LeavingAwayAndComingBack) {
    make();
    service->fallback = elsewhere(phone);
    round(true);
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(home->phase(), PetHome::Phase::leaving(phone));
    EXPECT_EQ(played, std::vector<std::string>{"leave iPhone"});
    EXPECT_EQ(home->hint(), "Die Katzenklappe geht auf …");
    EXPECT_FALSE(home->sendsState());
    // The record is written while the pets are still on their way out; a model built at this point
    // would start away.
    EXPECT_EQ(fake.defaults["home.test"]["away"]["id"], "ios-1");

    // The phase waits in leaving until the owner reports that the exit is over.
    home->left();
    EXPECT_EQ(home->phase(), PetHome::Phase::away(phone));
    EXPECT_EQ(home->hint(), "Deine Tiere sind jetzt auf iPhone.");
    EXPECT_TRUE(home->canCall());

    // A new "since" only replaces the place; a new device counts as moved.
    service->fallback = elsewhere(HomePlace{phone.id, phone.client, phone.name, 999}, 1'000'100);
    // Activating clears moved(), so the model is inactive for the check after the change of
    // device.
    home->setActive(false);
    round();
    EXPECT_EQ(home->place()->since, 999);
    service->fallback = elsewhere(tablet, 1'000'200);
    round();
    EXPECT_EQ(home->phase(), PetHome::Phase::away(tablet));
    EXPECT_TRUE(home->moved());

    // Back here: arriving, the pull, then the owner plays the arrival.
    service->fallback = hereAt(1'000'300, 7);
    // One round covers it all: the status says here, the pull succeeds at once, and with that
    // version 7 becomes the held one.
    round();
    EXPECT_EQ(home->phase().kind, PhaseKind::arriving);
    EXPECT_EQ(pulls, 1);
    EXPECT_EQ(played.back(), "arrive");
    EXPECT_EQ(home->heldVersion(), 7);
    EXPECT_TRUE(home->trusted());
    EXPECT_TRUE(home->sendsState());
    home->arrived();
    EXPECT_EQ(home->phase().kind, PhaseKind::here);
    EXPECT_FALSE(fake.defaults["home.test"].contains("away"));
    EXPECT_EQ(fake.defaults["home.test"]["held"], 7);

    // The same version again: trusted without another pull.
    round();
    EXPECT_EQ(pulls, 1);
}

TEST_F(PetHomeTest, FailedPullKeepsTheVersionUntrusted) {
    // Starts away with no held version, so one seen below could only come from the pull.
    fake.defaults["home.test"] = PetHome::Stored{phone, std::nullopt}.toJson();
    make();
    pullWorks = false;
    service->fallback = hereAt(1'000'000, 5);
    round();
    EXPECT_EQ(played, std::vector<std::string>{"arrive"}); // the pets come all the same
    EXPECT_FALSE(home->heldVersion());
    EXPECT_FALSE(home->sendsState());
}

TEST_F(PetHomeTest, StaleAnswersAndOneCallForNoHome) {
    make();
    service->fallback = hereAt(1'000'000);
    round();
    // An answer 59'999 behind the last one taken counts as overtaken. At exactly 60'000 behind it
    // is believed again, so a large jump back of the server's time does not shut out all later
    // answers.
    service->fallback = elsewhere(phone, 1'000'000 - 59'999);
    round();
    EXPECT_EQ(home->phase().kind, PhaseKind::here); // overtaken: ignored
    service->fallback = elsewhere(phone, 1'000'000 - 60'000);
    round();
    EXPECT_EQ(home->phase().kind, PhaseKind::leaving);

    // No home known: exactly one call, whose answer without a place ends there.
    make();
    // The call gets the same answer as the status, again without a place. If that led to another
    // call, the list below would have a third entry.
    service->calls.clear();
    service->fallback = HomeStatus{false, std::nullopt, 1, 5};
    round();
    EXPECT_EQ(service->calls, (std::vector<std::string>{"status", "call -"}));
}

TEST_F(PetHomeTest, FailuresByStatus) {
    // `phase` is used twice per row: it picks the record the model starts from, and it is the
    // phase expected afterwards, since none of these failures moves the pets.
    struct Row {
        int status;
        PhaseKind phase;
        bool offline;
        bool trusted;
    };
    // A 404 does not count as offline, and it leaves the model trusted when the pets are here but
    // not when they are away. 500, 0 and -1 all mean offline and untrusted.
    const Row rows[] = {
        {404, PhaseKind::here, false, true}, {404, PhaseKind::away, false, false}, {500, PhaseKind::here, true, false},
        {0, PhaseKind::away, true, false},   {-1, PhaseKind::here, true, false},
    };
    for (const auto& row : rows) {
        if (row.phase == PhaseKind::away)
            fake.defaults["home.test"] = PetHome::Stored{phone, std::nullopt}.toJson();
        else
            fake.defaults.erase("home.test");
        make();
        // Set as the fallback, the error meets every request of the round, not just the first.
        service->fallback = std::unexpected(APIError{"x", row.status});
        round();
        EXPECT_EQ(home->phase().kind, row.phase) << row.status;
        EXPECT_EQ(home->offline(), row.offline) << row.status;
        EXPECT_EQ(home->trusted(), row.trusted) << row.status;
        EXPECT_EQ(home->callTitle(), row.offline ? "Keine Verbindung" : "Hierher rufen");
    }
    // A 401 for the token in use ends the session, and the model goes local.
    make();
    // The tag says which token was refused. It matches the one in use here, so the session ends.
    service->fallback = std::unexpected(APIError{"abgelaufen", 401, fake.client.tokenTagInUse()});
    round();
    EXPECT_FALSE(fake.session->isSignedIn());
    EXPECT_EQ(home->phase().kind, PhaseKind::local);
}

TEST_F(PetHomeTest, DeviceNameGoesOutOnceCut) {
    fake.client.setDeviceName(std::string(70, 'x'));
    make();
    service->fallback = hereAt();
    // Refused with 400: counted as sent, the round goes on with the status.
    service->answers = {std::unexpected(APIError{"nein", 400})};
    round();
    EXPECT_EQ(service->calls, (std::vector<std::string>{"name " + std::string(60, 'x'), "status"}));
    service->calls.clear();
    round();
    EXPECT_EQ(service->calls, std::vector<std::string>{"status"});
    // A rename sends it again; an accepted name's answer ends the round.
    home->deviceRenamed();
    // The rename's request goes out during settle(), so clearing the log after deviceRenamed()
    // loses nothing.
    service->calls.clear();
    fake.settle();
    EXPECT_EQ(service->calls, std::vector<std::string>{"name " + std::string(60, 'x')});
}

TEST_F(PetHomeTest, CallHereOnlyWhenAwayAndOnline) {
    make();
    home->callHere(); // here: nothing
    fake.settle();
    EXPECT_TRUE(service->calls.empty());

    fake.defaults["home.test"] = PetHome::Stored{phone, std::nullopt}.toJson();
    make();
    // The name travels inside the call itself; no separate "name" request is expected below.
    fake.client.setDeviceName("Büro");
    service->fallback = hereAt();
    home->callHere();
    // calling() is already true before the request has gone out, which is what makes the second
    // click do nothing.
    EXPECT_TRUE(home->calling());
    EXPECT_FALSE(home->canCall());
    home->callHere(); // a second click while the first runs
    fake.settle();
    EXPECT_EQ(service->calls, std::vector<std::string>{"call Büro"});
    EXPECT_FALSE(home->calling());
    EXPECT_EQ(home->phase().kind, PhaseKind::arriving);
}

TEST_F(PetHomeTest, ActivatingClearsMovedAndLateAnswersAreDropped) {
    make();
    service->fallback = elsewhere(phone);
    round();
    home->left();
    EXPECT_TRUE(home->moved());
    home->setActive(true);
    EXPECT_FALSE(home->moved());
    EXPECT_EQ(home->hint(), "Deine Tiere sind gerade auf iPhone.");
    // Lets whatever activating started finish, so the job counted below belongs to the refresh.
    fake.settle();
    home->setActive(false);

    // An answer that arrives after a sign-out and a new sign-in is not taken.
    service->fallback = hereAt(2'000'000, 9);
    home->refresh(false);
    // Takes the request as far as the background without running it, so its answer is still
    // outstanding while the session changes.
    fake.queue.runPending();
    ASSERT_EQ(fake.background.jobs.size(), 1u);
    fake.signOut();
    home->signedOut();
    // The model is not told about this sign-in and stays local; a signed-in session alone must not
    // let the old answer through.
    fake.signIn("token-2");
    fake.settle();
    EXPECT_FALSE(home->status());
    EXPECT_EQ(home->phase().kind, PhaseKind::local);
}
