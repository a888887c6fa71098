/*
 * Runs the account's presence side against a scripted service and checks what the desktop is told,
 * what the rows and the summary say, and which requests go out. A test sets the service's status,
 * has the model refresh and lets the fake session's queue settle; the hooks then write into one
 * log, so the order between desktop calls and notes can be asserted. Requests are recorded apart
 * from that, by the service. The last two tests stand alone: a demo service moved on by a
 * hand-driven clock, and the rule for when nobody is at the computer.
 */
#include "app/account/Places.h"
#include "kit/core/Environment.h"
#include "platform/fake/FakeSession.h"
#include "platform/fake/MemoryDefaults.h"
#include "tests/kit/PresenceFakes.h"

#include <gtest/gtest.h>

using namespace px;
using namespace px::test;
using Ids = std::set<std::string>;

namespace {

// Name and id are the same, so the texts expected below show the ids.
PlacedPet pet(std::string id, PetPlace place, std::optional<PetMove> move = std::nullopt,
              std::string species = "katze") {
    PlacedPet p;
    p.id = p.petId = id;
    p.name = id;
    p.species = std::move(species);
    p.place = std::move(place);
    p.move = std::move(move);
    return p;
}

// A move to this computer. The reason decides how it is shown: "ruf" or an empty one counts as
// called, "folgt" as coming on its own.
PetMove moveHere(std::string why) {
    return PetMove{std::nullopt, true, 0, std::move(why)};
}

// Two devices are known, this computer and "ios", whose name turns up in the rows as "auf iPhone".
// A move to "tv" therefore names a device the status doesn't list.
PlacesStatus statusOf(std::vector<PlacedPet> pets) {
    return PlacesStatus::derive({{"mac", "mac", "Büro", true, std::nullopt, true, 0},
                                 {"ios", "ios", "iPhone", false, std::nullopt, false, 0}},
                                std::move(pets));
}

// A profile with enabled false is left out of the rows and of the demo.
CatProfile profile(std::string id, bool enabled = true) {
    CatProfile p;
    p.id = id;
    p.name = id;
    p.enabled = enabled;
    return p;
}

// Holds one Places object with its surroundings. make() only builds it; a test calls start()
// itself, which lets it look at the state before anything is known.
struct PlacesTest : ::testing::Test {
    SessionFake fake;
    MemoryDefaults defaults;
    std::shared_ptr<ScriptedPlaces> service = std::make_shared<ScriptedPlaces>();
    std::unique_ptr<Places> places;
    std::vector<std::string> log; // desktop hooks and notes, in order
    Ids onDesktop;
    std::vector<CatProfile> cats, dogs;
    int syncs = 0;

    void make() {
        Places::Parts parts{*fake.session, service,         fake.storage, defaults,
                            fake.queue,    fake.background, fake.clock,   "Laptop"};
        // Missing ids and an empty set are opposites: the first lets every pet be here and is
        // logged as "here all", the second lets none and leaves "here " with nothing after it.
        // With the animation that gives "here  animated", two spaces included.
        parts.setHere = [this](const std::optional<Ids>& ids, bool animated) {
            std::string s = "here ";
            if (!ids)
                s += "all";
            for (const auto& id : ids.value_or(Ids{}))
                s += id + ";";
            log.push_back(s + (animated ? " animated" : ""));
        };
        // Looks into the set at the time of the question, so a test can change who is on the
        // desktop between two answers.
        parts.onDesktop = [this](const std::string& id) { return onDesktop.count(id) > 0; };
        parts.nobodyStays = [this] { log.push_back("nobody stays"); };
        parts.note = [this](std::string_view line) { log.push_back(std::string(line)); };
        parts.syncSoon = [this] { ++syncs; };
        parts.cats = [this] { return cats; };
        parts.dogs = [this] { return dogs; };
        parts.isDog = [this](const std::string& id) {
            return std::ranges::any_of(dogs, [&](const CatProfile& d) { return d.id == id; });
        };
        places = std::make_unique<Places>(std::move(parts));
    }
    // Plays one poll: the service gets a new status, the model asks for it, and settling delivers
    // the answer to the hooks. The tests call start() before the first answer.
    void answer(PlacesStatus s) {
        service->current = std::move(s);
        places->model().refresh();
        fake.settle();
    }
    void start() {
        places->start();
        fake.settle();
    }
    void SetUp() override { make(); }
};

} // namespace

TEST_F(PlacesTest, ChangesMovePetsThroughTheFlapAndDeparturesAreReported) {
    start();
    EXPECT_EQ(log.front(), "here all"); // nothing known yet: every pet belongs here
    // Lets the service take reports of departures.
    service->leaves = true;

    // Nelo leaves while on the desktop, Trixa leaves but is not on it, Wumbi stays.
    auto leaving = [](PlacedPet p) {
        // The place stays "here" while leave is set: a pet on its way out belongs to this computer
        // until its departure is reported.
        p.leave = PetLeave{1, 2};
        p.move = PetMove{"ios", false, 0, "ruf"};
        return p;
    };
    onDesktop = {"nelo", "wumbi"};
    answer(statusOf(
        {pet("nelo", PetPlace::here()), pet("trixa", PetPlace::here()), pet("wumbi", PetPlace::here())}));
    // Clears what start and the first answer wrote, so that log[0] is the first effect of the
    // change.
    log.clear();
    service->calls.clear();
    answer(statusOf({leaving(pet("nelo", PetPlace::here())), leaving(pet("trixa", PetPlace::here())),
                     pet("wumbi", PetPlace::here())}));
    ASSERT_GE(log.size(), 2u);
    // Nelo and Trixa are leaving, so Wumbi alone may stay. Trixa isn't on the desktop and has no
    // flap to go through, so she is reported at once; Nelo's report has to wait for wentOut.
    EXPECT_EQ(log[0], "here wumbi; animated");
    EXPECT_EQ(log[1], "home: left trixa (not on the desktop)");
    EXPECT_EQ(service->calls.back(), "left trixa");

    // A pet out on its own is no departure; Nelo through the flap is.
    service->calls.clear();
    // Wumbi has no leave in the status, so his going out must not reach the service.
    places->wentOut("wumbi");
    fake.settle();
    EXPECT_TRUE(service->calls.empty());
    places->wentOut("nelo");
    fake.settle();
    EXPECT_EQ(log.back(), "home: left nelo");
    EXPECT_EQ(service->calls.back(), "left nelo");

    // Nobody stays: the treat capture and the laser end before the roster hears of it.
    log.clear();
    // The one pet left is on the phone, so the set for this desktop is empty.
    answer(statusOf({pet("wumbi", PetPlace::onDevice("ios"))}));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "nobody stays");
    EXPECT_EQ(log[1], "here  animated");
}

TEST_F(PlacesTest, RowsAndSummary) {
    dogs = {profile("bello")};
    start();
    answer(statusOf({
        pet("nelo", PetPlace::onDevice("ios"), moveHere("ruf")),
        pet("trixa", PetPlace::outside()),
        pet("wumbi", PetPlace::outside()),
        pet("bello", PetPlace::onDevice("ios"), moveHere("folgt"), "hund"),
        pet("mimi", PetPlace::onDevice("ios"), PetMove{"tv", false, 0, "ruf"}),
        pet("kiki", PetPlace::onDevice("ios"), PetMove{std::nullopt, false, 0, "weg"}),
        pet("ruby", PetPlace::here()),
    }));
    // coming and canCall are not opposites: ruby has neither, as a pet that is here can't be
    // called.
    struct Want {
        const char* id;
        const char* text;
        bool coming, canCall;
    };
    // Bello is on his way as well, but as a follower: he doesn't count as coming and may still be
    // called. Mimi and Kiki are heading elsewhere and can be called back.
    const Want want[] = {
        {"nelo", "nelo kommt gleich", true, false}, // called already
        {"trixa", "draußen", false, true},
        {"wumbi", "draußen", false, true},
        {"bello", "auf iPhone, kommt bald von selbst", false, true},
        {"mimi", "auf iPhone, unterwegs zu einem anderen Gerät", false, true},
        {"kiki", "auf iPhone, unterwegs nach draußen", false, true},
        {"ruby", "hier", false, false},
    };
    auto rows = places->overview();
    ASSERT_EQ(rows.size(), std::size(want));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, want[i].id);
        EXPECT_EQ(rows[i].text, want[i].text) << want[i].id;
        EXPECT_EQ(rows[i].coming, want[i].coming) << want[i].id;
        EXPECT_EQ(places->canCall(want[i].id), want[i].canCall) << want[i].id;
    }
    EXPECT_TRUE(rows[3].dog);
    // Pets with the same text share one entry, as Trixa and Wumbi do, and a called pet gets a
    // sentence of its own without a colon.
    EXPECT_EQ(places->summary(),
              "nelo kommt gleich · trixa und wumbi: draußen · bello: auf iPhone, kommt bald von "
              "selbst · mimi: auf iPhone, unterwegs zu einem anderen Gerät · kiki: auf iPhone, "
              "unterwegs nach draußen · ruby: hier");
    EXPECT_TRUE(places->someoneComing());
    // Goes by where a pet is now, not where it is heading: Nelo is coming here and still counts
    // for the phone. A device without pets gives an empty string.
    EXPECT_EQ(places->petNames({"ios", "ios", "iPhone", false, std::nullopt, false, 0}),
              "nelo, bello, mimi und kiki");
    EXPECT_EQ(places->petNames({"mac", "mac", "Büro", true, std::nullopt, false, 0}), "ruby");
    EXPECT_EQ(places->petNames({"tv", "tv", "TV", false, std::nullopt, false, 0}), "");

    // Two called pets share one sentence, and the verb turns plural.
    answer(statusOf({pet("nelo", PetPlace::onDevice("ios"), moveHere("")),
                     pet("trixa", PetPlace::onDevice("ios"), moveHere(""))}));
    EXPECT_EQ(places->summary(), "nelo und trixa kommen gleich");
}

TEST_F(PlacesTest, WithoutPetsTheRowsAreTheLocalProfiles) {
    cats = {profile("nelo"), profile("aus", false), profile("trixa")};
    dogs = {profile("bello")};
    // Writes a row as its id with + for here and - for not here.
    auto ids = [](const std::vector<Places::Row>& rows) {
        std::string s;
        for (const auto& r : rows)
            s += r.id + (r.here ? "+ " : "- ");
        return s;
    };
    // No status has arrived yet, so the enabled local profiles count as here, cats before dogs.
    EXPECT_EQ(ids(places->overview()), "nelo+ trixa+ bello+ ");
    EXPECT_EQ(places->summary(), "nelo, trixa und bello: hier");
    start();
    // A status without pets is an answer too: the rows still come from the profiles, but now
    // nobody is here.
    answer(statusOf({}));
    EXPECT_EQ(ids(places->overview()), "nelo- trixa- bello- ");
    EXPECT_TRUE(places->overview()[2].dog);
    EXPECT_EQ(places->summary(), "nelo, trixa und bello: draußen");
}

TEST_F(PlacesTest, CallingFollowersDirectlyAndCallingAll) {
    start();
    answer(statusOf({pet("nelo", PetPlace::outside()),
                     pet("bello", PetPlace::onDevice("ios"), moveHere("folgt")),
                     pet("trixa", PetPlace::outside())}));
    // From Nelo's call on the service says Trixa is called already: she is skipped.
    service->calls.clear();
    // Set without a refresh, so callAll starts from the older status, in which Trixa is not called
    // yet. The answer to Nelo's call brings this one, and the rest of the round has to go by it.
    // Bello is called all the same, as following is not being called.
    service->current = statusOf({pet("nelo", PetPlace::outside(), moveHere("ruf")),
                                 pet("bello", PetPlace::onDevice("ios"), moveHere("folgt")),
                                 pet("trixa", PetPlace::outside(), moveHere("ruf"))});
    bool done = false;
    places->callAll([&] { done = true; });
    fake.settle();
    EXPECT_TRUE(done);
    EXPECT_EQ(service->calls, (std::vector<std::string>{"call nelo", "call bello"}));

    // A follower the controller will not call (it is busy with it) is called straight at the service.
    service->calls.clear();
    answer(statusOf({pet("bello", PetPlace::onDevice("ios"), moveHere("gassi"))}));
    // Not settled on purpose: while this request is open the model refuses a second call, and
    // Places has to go around it.
    places->model().call("bello"); // busy until its answer
    EXPECT_FALSE(places->model().canCall("bello"));
    EXPECT_TRUE(places->canCall("bello"));
    places->call("bello");
    // The direct call is remembered until its answer, which blocks a second one in the meantime.
    EXPECT_TRUE(places->hurrying().count("bello"));
    EXPECT_FALSE(places->canCall("bello"));
    fake.settle();
    EXPECT_TRUE(places->hurrying().empty());
    // Compares only the beginning of the line; what follows is printed if the check fails.
    EXPECT_EQ(log.back().rfind("home: called bello (was following)", 0), 0u) << log.back();

    // Nobody to call: nothing is sent.
    service->calls.clear();
    answer(statusOf({pet("ruby", PetPlace::here())}));
    // Cleared again after the answer, so that anything left at the end could come only from the
    // two calls below.
    service->calls.clear();
    places->call("ruby");
    places->callAll();
    fake.settle();
    EXPECT_TRUE(service->calls.empty());
}

// syncs grows when the set of ids changes and doesn't match the local profiles. The first answer
// matches the one local cat and so asks for nothing; a pet that only moves leaves the set as it
// was.
TEST_F(PlacesTest, TheAccountsPetListIsComparedOncePerChange) {
    cats = {profile("nelo")};
    start();
    answer(statusOf({pet("nelo", PetPlace::here())}));
    EXPECT_EQ(syncs, 0);
    answer(statusOf({pet("nelo", PetPlace::onDevice("ios"))})); // same ids: no comparison
    EXPECT_EQ(syncs, 0);
    answer(statusOf({pet("nelo", PetPlace::here()), pet("bello", PetPlace::here(), std::nullopt, "hund")}));
    EXPECT_EQ(syncs, 1); // a dog this computer does not know
    answer(statusOf({pet("bello", PetPlace::here(), std::nullopt, "hund")}));
    EXPECT_EQ(syncs, 2); // all dogs: the local cat is one too many
}

TEST_F(PlacesTest, TheWelcomeCallsThePetsElsewhereOnceWithinItsWindow) {
    start();
    // A queued answer is used before the current status, so exactly one refresh fails here.
    service->answers.push_back(std::unexpected(APIError{"offline", 0}));
    places->model().refresh();
    fake.settle();
    ASSERT_TRUE(places->model().offline() || !places->model().status());
    // Opened while offline, the welcome can't call anybody yet; it stays open until an answer
    // arrives or its time is up.
    places->openWelcome();
    EXPECT_TRUE(places->welcomeUntil());

    // Online again: the demo-less service is no REST binding here, so the pets come one by one.
    service->calls.clear();
    answer(statusOf({pet("nelo", PetPlace::outside()), pet("ruby", PetPlace::here()),
                     pet("trixa", PetPlace::onDevice("ios"))}));
    // The first answer closes the window, so a later poll can't call the pets again. Ruby is here
    // already and is missing from the list.
    EXPECT_FALSE(places->welcomeUntil());
    EXPECT_EQ(log.back(), "home: welcome, calling nelo,trixa (arrival)") << log.back();
    fake.settle();
    EXPECT_TRUE(std::ranges::count(service->calls, "call nelo") == 1 &&
                std::ranges::count(service->calls, "call trixa") == 1);

    // A window that runs out without an answer closes without calling anybody.
    service->answers.push_back(std::unexpected(APIError{"offline", 0}));
    places->model().refresh();
    fake.settle();
    places->openWelcome();
    EXPECT_TRUE(places->welcomeUntil());
    // Moves the wall clock past the window's end. The answer that follows would have brought Nelo
    // in, but now just closes it.
    fake.clock.advance(121);
    service->calls.clear();
    answer(statusOf({pet("nelo", PetPlace::outside())}));
    EXPECT_FALSE(places->welcomeUntil());
    EXPECT_EQ(std::ranges::count(service->calls, "call nelo"), 0);
}

TEST_F(PlacesTest, RenamingAndQuitting) {
    start();
    // Nothing but white space trims to an empty name, which is refused: the old name stays and
    // nothing is stored.
    places->rename("   \n ");
    EXPECT_EQ(places->deviceName(), "Laptop");
    EXPECT_FALSE(defaults.string(Places::deviceNameKey));
    // Trimmed first, then cut to 60 characters; the spaces in front don't use up any of them.
    places->rename("  " + std::string(80, 'x') + "  ");
    EXPECT_EQ(places->deviceName(), std::string(60, 'x'));
    EXPECT_EQ(defaults.string(Places::deviceNameKey), std::string(60, 'x'));
    // A blank host name falls back to "Linux", another one is only trimmed.
    EXPECT_EQ(Places::systemName(" \t "), "Linux");
    EXPECT_EQ(Places::systemName(" büro-rechner\n"), "büro-rechner");

    // A service that does not report departures has nothing to be told.
    int replies = 0;
    answer(statusOf({}));
    // False means there is nothing to wait for, and the callback is not run. True means the caller
    // has to wait for the reply.
    EXPECT_FALSE(places->quitting([&] { ++replies; }));
    service->leaves = true;
    service->calls.clear();
    EXPECT_TRUE(places->quitting([&] { ++replies; }));
    fake.settle();
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(service->calls, std::vector<std::string>{"stop"});
    EXPECT_EQ(log.back(), "home: no longer reporting departures (server told)");
    fake.queue.advance(2); // the fallback finds the reply given
    EXPECT_EQ(replies, 1);

    // Unanswered: the fallback replies after 1.5 s, and the late answer only logs.
    EXPECT_TRUE(places->quitting([&] { ++replies; }));
    fake.queue.advance(1.4);
    EXPECT_EQ(replies, 1);
    fake.queue.advance(0.2);
    EXPECT_EQ(replies, 2);
    // Queued only after the fallback has replied: the late failure reaches the log but must not
    // run the callback a second time.
    service->answers.push_back(std::unexpected(APIError{"weg", 0}));
    fake.settle();
    EXPECT_EQ(replies, 2);
    EXPECT_EQ(log.back(), "home: no longer reporting departures (server not reached)");

    // Signed out there is no account to tell, even though the service would take reports.
    fake.signOut();
    EXPECT_FALSE(places->quitting([&] { ++replies; }));
}

TEST(DemoPlaces, ScriptCallsAndSendAways) {
    // The demo reads the time through this variable, so a test moves it on by adding seconds and
    // nothing has to wait.
    double now = 1000;
    auto clock = [&] { return now; };
    FakeEnvironment env{{"PX_TEST_PLACES", "auto"}};
    auto demo = DemoPlaces::fromEnvironment(
        env, {profile("nelo"), profile("aus", false), profile("trixa"), profile("wumbi")}, "Büro", clock);
    ASSERT_TRUE(demo);
    // Gives the device id for a pet that is elsewhere. An id without a place would throw, so "aus"
    // is looked up with count below.
    auto where = [&](const std::string& id) {
        auto s = demo->status().value();
        auto p = s.places.at(id);
        return p.isHere() ? std::string("here") : p.isOutside() ? std::string("outside") : p.device;
    };
    EXPECT_EQ(demo->status()->devices[0].name, "Büro");
    EXPECT_EQ(where("nelo"), "here");
    EXPECT_EQ(where("trixa"), "demo-ios");
    EXPECT_EQ(where("wumbi"), "outside");
    EXPECT_FALSE(demo->status()->places.count("aus"));
    // The script in seconds from the start: at 12 Nelo goes to the phone, at 20 Trixa comes here,
    // at 30 Nelo is back.
    now += 12;
    EXPECT_EQ(where("nelo"), "demo-ios");
    now += 8;
    EXPECT_EQ(where("trixa"), "here");
    now += 10;
    EXPECT_EQ(where("nelo"), "here");

    // A call marks the pet at once and brings it 6 s later; a send-away is at once.
    EXPECT_TRUE(demo->call("wumbi")->called.count("wumbi"));
    now += 5.9;
    EXPECT_EQ(where("wumbi"), "outside");
    now += 0.1;
    EXPECT_EQ(where("wumbi"), "here");
    EXPECT_FALSE(demo->status()->called.count("wumbi"));
    demo->sendAway("nelo");
    EXPECT_EQ(where("nelo"), "outside");
    // Renames this computer alone; the phone keeps its name.
    auto renamed = demo->setDeviceName("Küche").value();
    EXPECT_EQ(renamed.devices[0].name, "Küche");
    EXPECT_EQ(renamed.devices[1].name, "iPhone");
    EXPECT_FALSE(demo->reportsLeaving());

    // Without the script nothing moves by itself; without the variable there is no demo.
    FakeEnvironment plain{{"PX_TEST_PLACES", ""}};
    auto still = DemoPlaces::fromEnvironment(plain, {profile("nelo")}, "Büro", clock);
    // Well beyond the 30 s in which the script above moves its pets.
    now += 100;
    EXPECT_TRUE(still->status()->places.at("nelo").isHere());
    EXPECT_FALSE(DemoPlaces::fromEnvironment(FakeEnvironment{}, {profile("nelo")}, "Büro", clock));
}

TEST(Idle, LockedLongIdleOrForced) {
    FakeSession session;
    Idle idle(&session, false);
    // The limit itself doesn't count yet: 300 is still somebody, 301 is nobody.
    session.idle = 300;
    EXPECT_FALSE(idle.nobodyThere());
    session.idle = 301;
    EXPECT_TRUE(idle.nobodyThere());
    session.idle = 0;
    // A lock counts at once, even with an idle time of 0, and holds until the unlock arrives.
    session.send(SessionEvent::locked);
    EXPECT_TRUE(idle.nobodyThere());
    session.send(SessionEvent::unlocked);
    EXPECT_FALSE(idle.nobodyThere());
    // Forced, it needs no session at all.
    EXPECT_TRUE(Idle(nullptr, true).nobodyThere());
}
