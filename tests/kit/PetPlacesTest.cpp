/*
 * Runs PetPlaces, which knows which device each pet is on, against a scripted service: taking in
 * answers, polling, sign-ins and sign-outs, departures, texts and user actions. Most tests put a
 * status into the service with answer(), which also refreshes and settles, and then look at the
 * callbacks, the stored copy under `key`, the notice or the list of requests sent. Requests wait
 * in line and go out while the fakes are settled, so an answer may still be scripted after the
 * action that asks for it. The last test leaves the model aside and checks what PlacesService does
 * for a service that implements little itself.
 */
#include "kit/presence/PetPlaces.h"
#include "PresenceFakes.h"

#include <gtest/gtest.h>

#include <deque>

using namespace px;
using namespace px::test;
using Ids = std::set<std::string>;

namespace {

// The model is built with this key, and the tests read, erase and damage the stored copy through
// it.
const char* key = "Purrmanorix.places.v1";

// Local id and service id are the same here. The name is "N-" plus the id, which is what the
// notices below show.
PlacedPet pet(std::string id, PetPlace place, std::string species = "katze") {
    PlacedPet p;
    p.id = p.petId = id;
    p.name = "N-" + id;
    p.species = std::move(species);
    p.place = std::move(place);
    return p;
}

// Lists two devices, "mac" being this one and "ios" the other. Any other device id in a test is
// therefore unknown, and the texts fall back to "einem anderen Gerät".
PlacesStatus statusOf(std::vector<PlacedPet> pets) {
    return PlacesStatus::derive({{"mac", "mac", "Büro", true, std::nullopt, true, 0},
                                 {"ios", "ios", "iPhone", false, std::nullopt, false, 0}},
                                std::move(pets));
}

// Starts with a status without pets, so requests get a valid answer before a test has scripted
// one.
struct FakeService final : ScriptedPlaces {
    FakeService() { current = statusOf({}); }
};

struct PetPlacesTest : ::testing::Test {
    SessionFake fake;
    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
    std::unique_ptr<PetPlaces> places;
    // One entry per onChange: the set of pets staying here, and whether the change is to be
    // animated.
    std::vector<std::pair<std::optional<Ids>, bool>> changes;
    int arrivalsAwaited = 0;

    void make() {
        // Storage and service outlive the model, so a second make() acts as a restart. The 5 is
        // the polling interval that the queue.advance(5) calls step through.
        places = std::make_unique<PetPlaces>(*fake.session, service, fake.storage, key, fake.queue,
                                             fake.background, 5);
        // Hooked up after construction, so loading the stored copy adds no entry to `changes`.
        places->onChange = [this](const std::optional<Ids>& ids, bool animated) {
            changes.emplace_back(ids, animated);
        };
    }
    void answer(PlacesStatus s) {
        service->current = std::move(s);
        places->refresh();
        fake.settle();
    }
    void SetUp() override { make(); }
};

} // namespace

TEST_F(PetPlacesTest, AdoptingAnswers) {
    auto first = statusOf({pet("a", PetPlace::here()), pet("b", PetPlace::onDevice("ios"))});
    answer(first);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (std::pair<std::optional<Ids>, bool>{Ids{"a"}, false})); // first: not animated
    EXPECT_EQ(PlacesStatus::fromJson(fake.defaults[key]), first);

    // An equal answer changes nothing, but ends being offline.
    fake.defaults.erase(key);
    service->answers = {std::unexpected(APIError{"weg", 0})};
    places->refresh();
    fake.settle();
    EXPECT_TRUE(places->offline());
    answer(first);
    EXPECT_FALSE(places->offline());
    EXPECT_FALSE(fake.defaults.count(key));
    EXPECT_EQ(changes.size(), 1u);

    // Other details only: cached, nobody told.
    auto renamed = first;
    // The status differs, but the staying set is still {a}; that set, not the whole status,
    // decides whether onChange is called.
    renamed.devices[1].name = "Handy";
    answer(renamed);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_TRUE(fake.defaults.count(key));

    // A new staying set: animated.
    answer(statusOf({pet("a", PetPlace::here()), pet("b", PetPlace::here())}));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], (std::pair<std::optional<Ids>, bool>{Ids{"a", "b"}, true}));

    // A restart while signed in starts from the stored copy.
    make();
    EXPECT_EQ(places->here(), (Ids{"a", "b"}));
    // An unreadable copy counts as none, and without a status the model holds every pet, even one
    // it has not heard of.
    fake.defaults[key] = "kaputt";
    make();
    EXPECT_FALSE(places->status());
    EXPECT_TRUE(places->holds("anyone"));
}

TEST_F(PetPlacesTest, ArrivalsWaitForTheProfilesAndASignOutDropsThem) {
    // A first status with the pet elsewhere, so that its being here in the next one counts as an
    // arrival.
    answer(statusOf({pet("a", PetPlace::onDevice("ios"))}));
    std::function<void()> release;
    // Keeps the model's callback instead of calling it, which freezes the arrival halfway until
    // the test calls release().
    places->beforeArrival = [&](std::function<void()> done) { release = done; };
    service->current = statusOf({pet("a", PetPlace::here())});
    places->refresh();
    fake.settle();
    ASSERT_TRUE(release);
    EXPECT_EQ(places->here(), Ids{}); // not yet adopted
    release();
    EXPECT_EQ(places->here(), Ids{"a"});

    // The same, but the user signs out while the profiles are pulled.
    places->signedOut();
    fake.signOut();
    fake.signIn("token-2");
    places->signedIn(false);
    // Forgets the old callback, so the next ASSERT_TRUE can pass only if a new arrival has asked
    // for one.
    release = nullptr;
    // No refresh is needed: signing in sends a status request by itself, and this is the answer it
    // finds. It puts the pet elsewhere again, ready for a second arrival.
    service->current = statusOf({pet("a", PetPlace::onDevice("ios"))});
    fake.settle();
    service->current = statusOf({pet("a", PetPlace::here())});
    places->refresh();
    fake.settle();
    ASSERT_TRUE(release);
    fake.signOut();
    places->signedOut();
    // The callback may still come after the sign-out. It must not bring the waiting status back.
    release();
    EXPECT_FALSE(places->status());
}

TEST_F(PetPlacesTest, FailuresOfflineAndSignOut) {
    answer(statusOf({pet("a", PetPlace::here())}));
    service->answers = {std::unexpected(APIError{"weg", 0})};
    places->refresh();
    fake.settle();
    EXPECT_TRUE(places->offline());
    // Losing the connection marks the model offline but leaves the last status in place.
    EXPECT_TRUE(places->status()); // kept

    // Here the refused token is the one in use, so the failure ends the session rather than
    // counting as a lost connection.
    service->answers = {std::unexpected(APIError{"abgelaufen", 401, fake.client.tokenTagInUse()})};
    places->refresh();
    fake.settle();
    EXPECT_FALSE(fake.session->isSignedIn());
    EXPECT_FALSE(places->offline() && fake.session->isSignedIn());
}

TEST_F(PetPlacesTest, PollingStartsStopsAndRestartsOncePerSignIn) {
    places->setActive(false); // no loop: nothing sent
    fake.settle();
    EXPECT_TRUE(service->calls.empty());

    service->leaves = true;
    // Answers the model's question whether the user is idle; the status requests are then logged
    // as "status idle".
    places->idle = [] { return true; };
    places->setActive(true);
    // Activating twice asks for the status twice at once but must not start a second loop: after
    // one interval there are three requests, not four.
    places->setActive(true);
    fake.settle();
    EXPECT_EQ(service->calls, (std::vector<std::string>{"status idle", "status idle"}));
    fake.queue.advance(5);
    fake.settle();
    EXPECT_EQ(service->calls.size(), 3u); // one loop
    places->setActive(false);
    fake.settle();
    EXPECT_EQ(service->calls.back(), "stop");
    // Four intervals pass without a request; the fourth entry is the "stop" from going inactive.
    fake.queue.advance(20);
    fake.settle();
    EXPECT_EQ(service->calls.size(), 4u);

    // Sign-out stops polling; the next sign-in brings it back exactly once.
    places->setActive(true);
    fake.settle();
    service->calls.clear();
    fake.signOut();
    places->signedOut();
    EXPECT_FALSE(places->polling());
    fake.queue.advance(20);
    fake.settle();
    EXPECT_TRUE(service->calls.empty());
    fake.signIn("token-2");
    places->signedIn(false);
    fake.settle();
    EXPECT_EQ(service->calls.size(), 1u);
    // One request from the sign-in plus one for each of the four intervals makes five. A second
    // loop would add further requests.
    for (int i = 0; i < 4; ++i) {
        fake.queue.advance(5);
        fake.settle();
    }
    EXPECT_EQ(service->calls.size(), 5u);
}

TEST_F(PetPlacesTest, QueuedRequestsAndLateAnswersDieWithTheSignIn) {
    answer(statusOf({pet("a", PetPlace::onDevice("ios")), pet("b", PetPlace::onDevice("ios"))}));
    service->calls.clear();
    places->call("a"); // sent
    places->call("b"); // waits in line
    // Hands the first request to the background without running it. The single job shows that "b"
    // is held back until "a" is done.
    fake.queue.runPending();
    ASSERT_EQ(fake.background.jobs.size(), 1u);
    fake.signOut();
    places->signedOut();
    fake.signIn("token-2");
    places->signedIn(false);
    // Set before settle(), so the status request of the new sign-in finds it. The old call runs in
    // the same settle(), and its log entry comes first.
    service->current = statusOf({pet("a", PetPlace::here())});
    fake.settle();
    // The old call went out before the sign-out; its answer was dropped, the queued call never left.
    EXPECT_EQ(service->calls, (std::vector<std::string>{"call a", "status"}));
    EXPECT_EQ(places->here(), Ids{"a"});
    EXPECT_TRUE(places->busy().empty());
}

TEST_F(PetPlacesTest, Departures) {
    // A departing pet still counts as here in the status; the added leave is what marks it as on
    // its way out.
    auto leaving = [](std::string id) {
        auto p = pet(std::move(id), PetPlace::here());
        p.leave = PetLeave{1, 2};
        return p;
    };
    answer(statusOf({leaving("c"), leaving("a"), pet("b", PetPlace::here())}));
    service->calls.clear();
    int synced = 0;
    // The model calls this before it reports a departure, and goes on when done() is called.
    // `synced` shows that the two overlapping reports needed it once.
    places->beforeLeft = [&](std::function<void()> done) {
        ++synced;
        done();
    };
    places->left({"b"}); // not leaving: nothing
    fake.settle();
    EXPECT_TRUE(service->calls.empty());

    // The status has "c" before "a", but the report is sorted: "left a,c". The second left() names
    // a pet already being reported and so adds no request.
    places->left({"c", "a"});
    places->left({"a"}); // overlapping: joins the first
    service->answers = {std::unexpected(APIError{"weg", 0})};
    fake.settle();
    EXPECT_EQ(service->calls, (std::vector<std::string>{"left a,c"}));
    EXPECT_EQ(synced, 1);
    EXPECT_TRUE(places->offline());

    // Offline: the next refresh does not report again; online it does.
    service->calls.clear();
    // The failed report left the model offline. This refresh fails as well, so nothing follows its
    // "status".
    service->answers = {std::unexpected(APIError{"weg", 0})};
    places->refresh();
    fake.settle();
    EXPECT_EQ(service->calls, (std::vector<std::string>{"status"}));
    // This one succeeds, and its answer still shows both pets as leaving here. That is the sign
    // that the report never got through, so it is sent again.
    places->refresh();
    fake.settle();
    EXPECT_EQ(service->calls, (std::vector<std::string>{"status", "status", "left a,c"}));
}

TEST_F(PetPlacesTest, WalkReturnAndSentPetsAreAnnounced) {
    auto walker = pet("d", PetPlace::outside(), "hund");
    // Has no target device and is marked as heading here. Together with "gassi", this makes the
    // next status, with the dog at home, a return from a walk.
    walker.move = PetMove{std::nullopt, true, 1, "gassi"};
    answer(statusOf({walker}));
    Ids back;
    places->onWalkReturn = [&](const Ids& ids) { back = ids; };
    answer(statusOf({pet("d", PetPlace::here(), "hund")}));
    EXPECT_EQ(back, Ids{"d"});
    EXPECT_EQ(places->notice(), "N-d ist vom Gassi zurück.");

    struct Row {
        PetPlace after;
        const char* notice; // null: no new notice
    };
    // Each row is the place where the pet turns up after it has left. "gone" is not among the
    // devices, so its name cannot be given; a pet that is here after all is not announced.
    const Row rows[] = {
        {PetPlace::onDevice("ios"), "N-a ist jetzt auf iPhone."},
        {PetPlace::onDevice("gone"), "N-a ist jetzt auf einem anderen Gerät."},
        {PetPlace::outside(), "N-a ist jetzt draußen."},
        {PetPlace::here(), nullptr},
    };
    auto out = pet("a", PetPlace::here());
    out.leave = PetLeave{1, 2};
    for (const auto& row : rows) {
        answer(statusOf({pet("a", PetPlace::here())}));
        // The notice stays from row to row, so "no new notice" has to be checked against the one
        // before.
        auto before = places->notice();
        // The answer to sendAway() shows the pet still here and leaving; the status after that
        // tells where it went.
        service->current = statusOf({out});
        places->sendAway("a");
        fake.settle();
        EXPECT_EQ(places->notice(), before); // it walks out first
        answer(statusOf({pet("a", row.after)}));
        if (row.notice)
            EXPECT_EQ(places->notice(), row.notice);
        else
            EXPECT_EQ(places->notice(), before);
    }
    // Already outside in the answer: announced at once.
    answer(statusOf({pet("b", PetPlace::here())}));
    // No leave in between this time: the answer to the request itself already has the pet outside,
    // so the notice needs no further status.
    service->current = statusOf({pet("b", PetPlace::outside())});
    places->sendAway("b");
    fake.settle();
    EXPECT_EQ(places->notice(), "N-b ist jetzt draußen.");
}

TEST_F(PetPlacesTest, Rules) {
    // Without a status a pet counts as being here, yet it cannot be called.
    EXPECT_FALSE(places->canCall("x")); // no status
    EXPECT_EQ(places->place("x"), PetPlace::here());
    EXPECT_EQ(places->text("x"), "hier");

    auto leavingHere = pet("leaving", PetPlace::here());
    // A pet on its way out can be called back, but not sent away a second time.
    leavingHere.leave = PetLeave{1, 2};
    auto called = pet("called", PetPlace::onDevice("ios"));
    // Already on its way to this device, so calling it again is refused; comingText() gives a text
    // for it.
    called.move = PetMove{"mac", true, 1, "ruf"};
    auto walking = pet("walking", PetPlace::outside(), "hund");
    // Milliseconds: 13 hours are 46'800'000 and 5 minutes 300'000, which gives 13:05 in UTC. The
    // check passes the time zone explicitly, so the machine's own does not matter.
    walking.walk = PetWalk{13 * 3600 * 1000LL + 5 * 60 * 1000};
    answer(
        statusOf({pet("here", PetPlace::here()), leavingHere, pet("away", PetPlace::onDevice("ios")), called,
                  pet("dog", PetPlace::here(), "hund"), walking, pet("lost", PetPlace::onDevice("old"))}));
    struct Row {
        const char* id;
        bool call, send, gassi;
        const char* text;
    };
    // The last row is in no list: once there is a status, a pet that it does not mention counts as
    // outside and can be called. Before the first status it counted as here.
    const Row rows[] = {
        {"here", false, true, false, "hier"},
        {"leaving", true, false, false, "hier"},
        {"away", true, false, false, "auf iPhone"},
        {"called", false, false, false, "auf iPhone"},
        {"dog", false, true, true, "hier"},
        {"walking", true, false, false, "beim Gassi"},
        {"lost", true, false, false, "auf einem anderen Gerät"},
        {"unlisted", true, false, false, "draußen"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(places->canCall(r.id), r.call) << r.id;
        EXPECT_EQ(places->canSendAway(r.id), r.send) << r.id;
        EXPECT_EQ(places->canGassi(r.id), r.gassi) << r.id;
        EXPECT_EQ(places->text(r.id), r.text) << r.id;
    }
    EXPECT_EQ(places->walkReturnText("walking", TimeZone::utc()), "zurück gegen 13:05");
    EXPECT_FALSE(places->walkReturnText("dog", TimeZone::utc()));
    EXPECT_EQ(places->comingText("called", "Nelo"), "Nelo kommt gleich");
    EXPECT_FALSE(places->comingText("away", "Nelo"));

    // Offline or busy: nobody.
    service->answers = {std::unexpected(APIError{"weg", 0})};
    places->refresh();
    fake.settle();
    // The status is still there, but being offline outweighs it: none of the actions allowed above
    // remains possible.
    for (const auto& r : rows)
        EXPECT_FALSE(places->canCall(r.id) || places->canSendAway(r.id) || places->canGassi(r.id)) << r.id;
}

TEST_F(PetPlacesTest, LeavingTexts) {
    // A dog that is about to leave; just the move and the walk differ between the rows.
    auto with = [](std::optional<PetMove> move, std::optional<PetWalk> walk) {
        auto p = pet("a", PetPlace::here(), "hund");
        p.leave = PetLeave{1, 2};
        p.move = std::move(move);
        p.walk = walk;
        return p;
    };
    struct Row {
        const char* what;
        PlacedPet p;
        std::optional<std::string> text;
    };
    // The second field of a move says whether it leads here, and then there is no leaving text,
    // even without a device named. A walk is recognised in two ways, by the reason "gassi" or by a
    // PetWalk without any move.
    const Row rows[] = {
        {"no move", with({}, {}), "geht gleich nach draußen"},
        {"to the outside", with(PetMove{std::nullopt, false, 1, "ruf"}, {}), "geht gleich nach draußen"},
        {"to a listed device", with(PetMove{"ios", false, 1, "ruf"}, {}), "unterwegs zu iPhone"},
        {"to an unknown device", with(PetMove{"old", false, 1, "folgt"}, {}),
         "unterwegs zu einem anderen Gerät"},
        {"back here", with(PetMove{std::nullopt, true, 1, "ruf"}, {}), std::nullopt},
        {"for a walk", with(PetMove{std::nullopt, false, 1, "gassi"}, {}), "geht gleich Gassi"},
        {"with a walk", with({}, PetWalk{5}), "geht gleich Gassi"},
    };
    for (const auto& r : rows) {
        answer(statusOf({r.p}));
        EXPECT_EQ(places->leavingText("a"), r.text) << r.what;
    }
    // Without a leave there is no text, whatever the place.
    answer(statusOf({pet("a", PetPlace::here())}));
    EXPECT_FALSE(places->leavingText("a"));
}

TEST_F(PetPlacesTest, Actions) {
    // "a" and "b" are the two that are not here, which matters for the welcome at the end.
    answer(statusOf({pet("a", PetPlace::onDevice("ios")), pet("b", PetPlace::outside()),
                     pet("h", PetPlace::here()), pet("dog", PetPlace::here(), "hund"),
                     pet("cat", PetPlace::here())}));
    service->calls.clear();
    places->call("a");
    places->call("a"); // busy: refused
    // The pet is busy before its request has gone out, and that is what turns the second call
    // away.
    EXPECT_EQ(places->busy(), Ids{"a"});
    fake.settle();
    EXPECT_EQ(service->calls, (std::vector<std::string>{"call a"}));
    EXPECT_TRUE(places->busy().empty());

    // A service without walks refuses with the walk text; a cat is never sent.
    service->calls.clear();
    places->gassi("cat");
    places->gassi("dog");
    fake.settle();
    EXPECT_TRUE(service->calls.empty()); // the service's default refuses without a request
    EXPECT_EQ(places->notice(), "Gassi geht gerade nicht.");
    EXPECT_TRUE(places->busy().empty());

    // Renaming: trimmed, cut, and true only when the service shows the new name.
    service->calls.clear();
    bool result = true;
    // Nothing is left after trimming, so the callback gets false at once and no request is made.
    // `result` starts as true to make that visible.
    places->renameDevice("   ", [&](bool ok) { result = ok; });
    EXPECT_FALSE(result);
    EXPECT_TRUE(service->calls.empty());
    std::string seventy(70, 'n');
    auto named = service->current;
    named.devices[0].name = std::string(60, 'n');
    service->current = named;
    // Trimming comes before the cut. The other way round, the two leading spaces would use up part
    // of the 60 characters and 58 would be left.
    places->renameDevice("  " + seventy + "\n", [&](bool ok) { result = ok; });
    fake.settle();
    EXPECT_EQ(service->calls, (std::vector<std::string>{"name " + std::string(60, 'n')}));
    EXPECT_TRUE(result);
    // The request itself succeeds, but the status that comes back still has the long name on the
    // device, so the result is false.
    places->renameDevice("Anders", [&](bool ok) { result = ok; });
    fake.settle();
    EXPECT_FALSE(result);

    // The welcome calls every pet that is not here in one arrival call, in the status's order.
    service->calls.clear();
    places->welcome();
    fake.settle();
    EXPECT_EQ(service->calls, (std::vector<std::string>{"call a,b arrival"}));
    // With every pet here there is nobody to call, and the welcome sends nothing.
    service->current = statusOf({pet("h", PetPlace::here())});
    places->refresh();
    fake.settle();
    service->calls.clear();
    places->welcome();
    fake.settle();
    EXPECT_TRUE(service->calls.empty());
}

TEST(PlacesServiceDefaults, CallsInTurnAndIdleStatus) {
    // Implements little more than single requests, so the calls with a list, left(),
    // stopReporting() and gassi() below run the defaults of PlacesService.
    struct Minimal final : PlacesService {
        std::vector<std::string> calls;
        std::set<std::string> failing;
        APIResult<PlacesStatus> status() override {
            calls.push_back("status");
            return statusOf({});
        }
        // Overriding this overload hides the one that takes a list, hence the using declaration
        // below. The id is logged before a failure is decided, so refused calls count too.
        APIResult<PlacesStatus> call(const std::string& id) override {
            calls.push_back("call " + id);
            if (failing.count(id))
                return std::unexpected(APIError{"nein", 500});
            return statusOf({pet(id, PetPlace::here())});
        }
        using PlacesService::call;
        APIResult<PlacesStatus> sendAway(const std::string&) override { return statusOf({}); }
        APIResult<PlacesStatus> setDeviceName(const std::string&) override { return statusOf({}); }
    } s;
    auto two = s.call(std::vector<std::string>{"a", "b"}, true);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->pets[0].id, "b"); // the last answer
    // The first failure ends the series: the log gets another "call a" but no "call b".
    s.failing = {"a"};
    EXPECT_FALSE(s.call(std::vector<std::string>{"a", "b"}, false));
    // With no pets to call, the default asks for the status instead. left() and stopReporting() do
    // the same, which makes the three "status" entries at the end.
    EXPECT_TRUE(s.call(std::vector<std::string>{}, false));
    EXPECT_TRUE(s.left({"a"}));
    EXPECT_TRUE(s.stopReporting());
    EXPECT_EQ(s.calls,
              (std::vector<std::string>{"call a", "call b", "call a", "status", "status", "status"}));
    EXPECT_FALSE(s.reportsLeaving());
    // The refusal is made up by the default itself, a 404 with its own text; none of the requests
    // above stands for it.
    auto walk = s.gassi({"a"});
    ASSERT_FALSE(walk);
    EXPECT_EQ(walk.error().status, 404);
    EXPECT_EQ(walk.error().message, "Gassi geht gerade nicht.");
}
