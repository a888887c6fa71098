/*
 * Drives the onboarding from intro to done without a network. The flow takes its step from three
 * sources: whether the session is signed in, what it stored under its key, and what the service
 * answers. The fake service puts its answers on a queue that moves only when a test runs it, so a
 * test can look at the flow while it is busy or change the session before an answer lands. Text,
 * tour and decoding tests come first and need none of this.
 */
#include "kit/api/APIClient.h"
#include "kit/api/AccountSession.h"
#include "kit/core/Background.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "kit/onboarding/Onboarding.h"
#include "kit/onboarding/OnboardingAPI.h"
#include "kit/onboarding/OnboardingText.h"

#include <gtest/gtest.h>

#include <map>

namespace px {
namespace {

TEST(OnboardingTextTest, TextsBuiltFromValues) {
    EXPECT_EQ(OnboardingText::movingIn({}), "Wähl mindestens ein Tier aus.");
    EXPECT_EQ(OnboardingText::movingIn({"Nelo"}), "Nelo zieht ein");
    // Names are spelled out for one and two animals, while five give only their number.
    EXPECT_EQ(OnboardingText::movingIn({"Nelo", "Balu"}), "Nelo und Balu ziehen ein");
    EXPECT_EQ(OnboardingText::movingIn({"a", "b", "c", "d", "e"}), "5 Tiere ziehen ein");
    EXPECT_EQ(OnboardingText::progress(2, 5), "Schritt 2 von 5");
    EXPECT_EQ(OnboardingText::resendIn(27), "Neuer Code in 27 s");
    EXPECT_EQ(OnboardingText::codeSent("a@b.de"),
              "Wir haben dir einen Code an a@b.de geschickt. Er gilt 15 Minuten.");
}

TEST(OnboardingTextTest, TourPages) {
    EXPECT_EQ(onboardingTour::pages(false).size(), 3u);
    EXPECT_EQ(onboardingTour::pages(true).back(), OnboardingTour::care);
    // Raw values 4 and -1 lie outside the pages and give none, so a stored number cannot lead to a
    // page that does not exist.
    EXPECT_FALSE(onboardingTour::fromRaw(4));
    EXPECT_FALSE(onboardingTour::fromRaw(-1));
    EXPECT_EQ(onboardingTour::fromRaw(2), OnboardingTour::travel);
    EXPECT_EQ(onboardingTour::button(OnboardingTour::welcome), "Los geht\u2019s");
    for (auto p : {OnboardingTour::character, OnboardingTour::travel, OnboardingTour::care})
        EXPECT_EQ(onboardingTour::button(p), "Weiter");
    // The flag that adds the care page to the tour is not the only switch: the page's own text
    // also changes with a flag.
    EXPECT_EQ(onboardingTour::text(OnboardingTour::care, false), OnboardingText::careVetsOnly);
    EXPECT_EQ(onboardingTour::text(OnboardingTour::care, true), OnboardingText::careText);
}

TEST(OnboardingAPITest, DecodesEveryAnswerAlike) {
    struct Case {
        const char* body;
        std::optional<OnboardingStatus> status; // none: the unreadable-answer error
    };
    // The user object must be there, but its fields may be missing: no household gives none, no
    // onboarded or a null gives false. An unknown word such as "Katzen" also gives none, while a
    // wrong type, such as the number 3 or the text "yes", makes the whole answer unreadable. Extra
    // keys are ignored.
    for (auto& c : std::vector<Case>{
             {R"({"user": {}})", OnboardingStatus{std::nullopt, false}},
             {R"({"user": {"household": "beides", "onboarded": true}})",
              OnboardingStatus{Household::both, true}},
             {R"({"user": {"household": "Katzen"}})", OnboardingStatus{std::nullopt, false}},
             {R"({"user": {"household": "hunde", "onboarded": null, "email": "x"}, "more": 1})",
              OnboardingStatus{Household::dogs, false}},
             {R"({"household": "katzen"})", std::nullopt},
             {"", std::nullopt},
             {R"({"user": {"onboarded": "yes"}})", std::nullopt},
             {R"({"user": {"household": 3}})", std::nullopt},
             {R"({"user": []})", std::nullopt},
         }) {
        auto r = OnboardingAPI::decode(c.body);
        if (c.status) {
            ASSERT_TRUE(r.has_value()) << c.body;
            EXPECT_EQ(*r, *c.status) << c.body;
        } else {
            ASSERT_FALSE(r.has_value()) << c.body;
            // The -1 stands where an HTTP status such as 401 would otherwise be, so callers can
            // tell an unreadable answer from a refusal.
            EXPECT_EQ(r.error().status, -1);
            EXPECT_EQ(r.error().message, "Die Antwort des Servers war nicht lesbar.");
        }
    }
}

// Stands in for the service: it notes each call in order and answers through the queue, not within
// the call. A flow therefore stays busy until runPending().
struct FlowService final : OnboardingService {
    MainQueue& queue;
    OnboardingStatus state;
    std::optional<APIError> failure;
    std::vector<std::string> calls;
    explicit FlowService(MainQueue& q) : queue(q) {}
    // The failure or state is copied when the call is made, so changing either afterwards does not
    // alter an answer already waiting in the queue.
    void answer(Done done) {
        if (failure)
            return queue.post([done, e = *failure] { done(std::unexpected(e)); });
        queue.post([done, s = state] { done(s); });
    }
    void status(Done done) override {
        calls.push_back("status");
        answer(std::move(done));
    }
    void setHousehold(Household h, Done done) override {
        calls.push_back("household");
        state.household = h;
        answer(std::move(done));
    }
    void complete(Done done) override {
        calls.push_back("complete");
        // The state changes even when failure is set, so the fake counts as completed although the
        // flow is told of an error. A later finish() simply sets it again.
        state.completed = true;
        answer(std::move(done));
    }
};

// A session signed in with a fixed token against a local address (nothing is ever sent).
struct OnboardingFlowTest : ::testing::Test {
    // The queue comes before the service, which is built from it. Members are destroyed in
    // reverse, so session and service go before the queue, the clock and the client.
    VirtualMainQueue queue;
    InlineBackground background;
    FakeWallClock clock;
    std::map<std::string, nlohmann::json> defaults;
    APIClient client{"http://127.0.0.1:9", std::optional<std::string>("t0ken")};
    std::unique_ptr<AccountSession> session;
    FlowService service{queue};

    void SetUp() override {
        // A value of none removes the key from the map, so a later read finds nothing instead of a
        // null.
        AccountSession::Storage storage{[this](const std::string& k) -> std::optional<nlohmann::json> {
                                            auto it = defaults.find(k);
                                            return it == defaults.end() ? std::nullopt
                                                                        : std::optional(it->second);
                                        },
                                        [this](const std::string& k, std::optional<nlohmann::json> v) {
                                            if (v)
                                                defaults[k] = *v;
                                            else
                                                defaults.erase(k);
                                        }};
        session = std::make_unique<AccountSession>(client, storage, queue, background, clock);
    }
    // Works on the same map as the session, under the flow's own key. Building a second Onboarding
    // with that key therefore acts like a restart of the app, and tests can look at or plant
    // stored values directly.
    Onboarding::Storage storage() {
        return {[this](const std::string& k) -> std::optional<nlohmann::json> {
                    auto it = defaults.find(k);
                    return it == defaults.end() ? std::nullopt : std::optional(it->second);
                },
                [this](const std::string& k, nlohmann::json v) { defaults[k] = v; }};
    }
};

TEST_F(OnboardingFlowTest, SignedOutStartsOnTheIntroAndRemembersIt) {
    Onboarding flow(*session, &service, storage(), "flow");
    EXPECT_EQ(flow.step(), Onboarding::Step::intro);
    flow.start();
    EXPECT_EQ(flow.step(), Onboarding::Step::signIn);
    // A second flow over the same storage must begin where the first one stopped.
    Onboarding again(*session, &service, storage(), "flow");
    EXPECT_EQ(again.step(), Onboarding::Step::signIn);
    again.backToIntro();
    EXPECT_EQ(again.step(), Onboarding::Step::intro);
    // A stored value of the wrong shape, here a text, counts as nothing stored and does not stop
    // the flow from being built.
    defaults["broken"] = "nonsense";
    Onboarding broken(*session, &service, storage(), "broken");
    EXPECT_EQ(broken.step(), Onboarding::Step::intro);
}

TEST_F(OnboardingFlowTest, SignedInFollowsTheServiceToDone) {
    // The client was built with a token, and restore() is what turns it into a signed-in session;
    // the flow tests that need one call it first.
    session->restore();
    ASSERT_TRUE(session->isSignedIn());
    // Intro seen, dogs chosen, not yet completed: with the household known, the flow skips that
    // question and opens on the pets.
    defaults["flow"] = Onboarding::Stored{true, Household::dogs, false}.toJSON();
    Onboarding flow(*session, &service, storage(), "flow");
    EXPECT_EQ(flow.step(), Onboarding::Step::pets);
    flow.changeHousehold();
    EXPECT_EQ(flow.step(), Onboarding::Step::household);
    // An empty set matches no household, so nothing is sent. The empty call list also shows that
    // building the flow and changeHousehold() did not ask the service.
    flow.choose(HouseholdSpecies(std::set<Species>{}));
    EXPECT_TRUE(service.calls.empty());
    flow.choose(HouseholdSpecies(std::set<Species>{Species::katze, Species::hund}));
    // The request has been made, but its answer is still in the queue; the step changes only after
    // the queue has run.
    EXPECT_TRUE(flow.busy());
    queue.runPending();
    EXPECT_EQ(flow.step(), Onboarding::Step::pets);
    EXPECT_EQ(flow.household(), Household::both);
    // On the device the flow's own word "both" is stored, not the service's "beides".
    EXPECT_EQ(defaults["flow"]["household"], "both");
    // A failed finish shows the service's message and leaves the step at pets, so the same call
    // can be repeated once the failure is lifted.
    service.failure = APIError{"Der Server antwortet nicht wie erwartet (500).", 500};
    flow.finish();
    queue.runPending();
    EXPECT_EQ(flow.message(), "Der Server antwortet nicht wie erwartet (500).");
    EXPECT_EQ(flow.step(), Onboarding::Step::pets);
    service.failure.reset();
    flow.finish();
    queue.runPending();
    EXPECT_EQ(flow.step(), Onboarding::Step::done);
    EXPECT_FALSE(flow.isRequired());
    // The session is still signed in, so the flow goes back to the household question and not to
    // the intro, even though introSeen is cleared.
    flow.reset();
    EXPECT_EQ(flow.step(), Onboarding::Step::household);
    EXPECT_FALSE(flow.stored().introSeen);
}

TEST_F(OnboardingFlowTest, SignOutKeepsTheIntroSeen) {
    session->restore();
    Onboarding flow(*session, nullptr, storage(), "flow");
    flow.signedIn();
    EXPECT_EQ(flow.step(), Onboarding::Step::household);
    flow.choose(Household::cats); // no service: applied on the device
    EXPECT_EQ(flow.step(), Onboarding::Step::pets);
    // Without a service no answer has to be waited for, so the step is done at once and the queue
    // is never run in this test.
    flow.finish();
    EXPECT_EQ(flow.step(), Onboarding::Step::done);
    // The session is signed out first and the flow told afterwards. It forgets the household but
    // keeps introSeen, so it lands on signing in and not on the intro; the new flow below shows
    // that this was stored too.
    session->signOut(false);
    flow.signedOut();
    EXPECT_EQ(flow.step(), Onboarding::Step::signIn);
    EXPECT_FALSE(flow.household());
    Onboarding next(*session, nullptr, storage(), "flow");
    EXPECT_EQ(next.step(), Onboarding::Step::signIn);
}

TEST_F(OnboardingFlowTest, StatusAfterSignOutIsDropped) {
    session->restore();
    Onboarding flow(*session, &service, storage(), "flow");
    // This answer says completed, so it would carry the flow to done if it were accepted.
    service.state = {Household::cats, true};
    flow.refresh();
    // signedOut() is deliberately not called: the flow has to notice by itself, when the answer
    // lands, that the session it asked for has ended. The dropped answer must still end the busy
    // state.
    session->signOut(false);
    queue.runPending();
    EXPECT_NE(flow.step(), Onboarding::Step::done);
    EXPECT_FALSE(flow.busy());
}

} // namespace
} // namespace px
