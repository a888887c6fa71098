/*
 * Drives the gate that keeps the app locked until an account has completed onboarding. The gate
 * decides at launch, sign-in, sign-out and a late account restore whether to lock and whether to
 * open the window, and it works from the session, the stored defaults and the service's answer. A
 * test therefore prepares those three first, then calls makeGate() and start(), and moves time
 * with settle() or queue.advance(). The callbacks write to a shared log, so the order of the
 * gate's effects can be checked as well as their number.
 */
#include "OnboardingFixture.h"
#include "app/onboarding/CodeInput.h"
#include "app/onboarding/OnboardingFrame.h"

namespace px::test {
namespace {

using Step = OnboardingModel::Step;

// Stands in for the real window and records what the gate asks of it. The model is only borrowed:
// open() keeps its address and close() drops it again, so the pointer does not outlive the window.
struct FakeWindowHost final : OnboardingWindowHost {
    int opens = 0, fronts = 0;
    std::vector<bool> closes; // fading or not
    OnboardingModel* model = nullptr;
    void open(OnboardingModel& m) override {
        ++opens;
        model = &m;
    }
    void front() override { ++fronts; }
    void close(bool fading) override {
        closes.push_back(fading);
        model = nullptr;
    }
};

struct OnboardingGateTest : OnboardingFixture {
    FakeWindowHost window;
    // Declared after window, so it is destroyed first and the host it works with is still there.
    std::unique_ptr<OnboardingGate> gate;
    bool away = false;
    // Copied into the context by makeGate(), so it has to be set before that call; away is read
    // through a callback and may change later.
    bool testSignOut = false;
    int intros = 0;

    void makeGate() {
        // Models built by this factory never ask the autostart question, so a second device
        // finishes as soon as its sign-in work is done.
        OnboardingGate::Context c{
            queue,    defaults,
            *session, api,
            window,   [this](Step s) { return std::make_unique<OnboardingModel>(context(), s, false); }};
        c.catCount = [this] { return cats.size(); };
        c.updateAway = [this](bool animated) {
            log.add(std::string("away ") + (animated ? "animated" : "at once"));
        };
        c.refreshIcon = [this] { log.add("icon"); };
        c.closePanel = [this] { log.add("close panel"); };
        c.closeSettings = [this] { log.add("close settings"); };
        c.clearHiddenDogs = [this] { log.add("clear hidden dogs"); };
        c.applyPresence = [this] { log.add("apply presence"); };
        c.welcomeArrivals = [this] { log.add("welcome"); };
        c.isAway = [this] { return away; };
        c.startIntro = [this] { ++intros; };
        c.note = [this](std::string_view line) { notes.emplace_back(line); };
        c.testSignOut = testSignOut;
        gate = std::make_unique<OnboardingGate>(c);
        // The handlers stay on the session and outlive a gate that a test resets, hence the null
        // check before forwarding.
        session->onSignIn = [this] {
            if (gate)
                gate->signedIn();
        };
        session->onSignOut = [this] {
            if (gate)
                gate->signedOut();
        };
    }

    // Walks the open window's sign-in as a user does: address, then the code the local service
    // hands back, filled in by the code page.
    void signInThroughWindow(const std::string& email) {
        auto* m = gate->model();
        // A failed ASSERT leaves only this helper; the calling test goes on, so it has to check
        // the session itself.
        ASSERT_TRUE(m);
        auto& login = m->login();
        login.setEmail(email);
        OnboardingFrame::perform(*m, OnboardingFrame::primary(*m)->action);
        settle();
        ASSERT_EQ(login.step(), LoginModel::Step::code);
        ASSERT_TRUE(login.devCode());
        CodeEntry entry;
        std::string text = *login.devCode();
        login.devCodeUsed();
        // Repeats what the code field does on a change: when changed() returns a rewritten text,
        // that text is entered again and judged afresh. The code is submitted only in a pass that
        // has nothing to write back.
        for (;;) {
            login.setCode(text);
            auto o = entry.changed(text, login.busy());
            if (o.writeBack) {
                text = *o.writeBack;
                continue;
            }
            if (o.complete)
                login.submitCode();
            break;
        }
        settle();
    }
};

TEST_F(OnboardingGateTest, FirstLaunchLocksAndOpensOneWindowOnTheTour) {
    cats = {CatProfile::defaults()[0]};
    makeGate();
    EXPECT_TRUE(gate->start());
    EXPECT_TRUE(gate->locked());
    EXPECT_TRUE(noted("onboarding: locked (signed in false, local cats 1)"));
    // The launch opens its window with a delay: nothing after 0.5 seconds, one window after 0.7.
    queue.advance(0.5);
    EXPECT_EQ(window.opens, 0);
    queue.advance(0.2);
    EXPECT_EQ(window.opens, 1);
    ASSERT_TRUE(gate->model());
    EXPECT_EQ(gate->model()->step(), Step::welcome);
    EXPECT_TRUE(gate->model()->hadPets());
    gate->show(); // the status item's click while locked
    // A second show() reuses the open window; the two calls to front() are the opening and this
    // click.
    EXPECT_EQ(window.opens, 1);
    EXPECT_EQ(window.fronts, 2);
}

TEST_F(OnboardingGateTest, TourSeenOpensOnSignIn) {
    defaults.set(OnboardingModel::tourSeenKey, true);
    makeGate();
    gate->start();
    queue.advance(1);
    ASSERT_TRUE(gate->model());
    EXPECT_EQ(gate->model()->step(), Step::signIn);
}

TEST_F(OnboardingGateTest, SignedInWithoutFlagChecksThenLocksWhenNotCompleted) {
    // A sign-in carries the onboarding status with it. The relaunch leaves only the account, so
    // the gate has to ask the service.
    signIn();
    relaunch();
    makeGate();
    EXPECT_TRUE(gate->checking());
    EXPECT_FALSE(gate->start());
    EXPECT_FALSE(gate->locked());
    settle();
    EXPECT_TRUE(noted("onboarding: not completed yet, asking now"));
    EXPECT_TRUE(gate->locked());
    EXPECT_EQ(window.opens, 1);
    ASSERT_TRUE(gate->model());
    // The question comes first and the lock's effects follow in a fixed order. Nothing is closed
    // before the service has answered.
    EXPECT_EQ(log.lines.front(), "status");
    EXPECT_EQ((std::vector<std::string>(log.lines.begin() + 1, log.lines.begin() + 5)),
              (std::vector<std::string>{"away animated", "icon", "close panel", "close settings"}));
    // The window opened on the sign-in step and its signed-in work went on to the household.
    EXPECT_EQ(gate->model()->step(), Step::household);
    EXPECT_EQ(log.count("sync"), 1u);
}

TEST_F(OnboardingGateTest, SignedInAndOfflineStaysUnlocked) {
    signIn();
    relaunch();
    // Code 0 stands for no connection here. An unknown status must not lock out someone who is
    // signed in, so the gate stays in its checking state and opens nothing, even seconds later.
    api.failures.push_back(APIError{"Keine Verbindung zu 127.0.0.1.", 0});
    makeGate();
    EXPECT_FALSE(gate->start());
    settle();
    queue.advance(5);
    EXPECT_FALSE(gate->locked());
    EXPECT_TRUE(gate->checking());
    EXPECT_EQ(window.opens, 0);
    EXPECT_TRUE(noted("onboarding: status unknown (offline), staying open"));
}

TEST_F(OnboardingGateTest, SignedInAndCompletedElsewhereUnlocksAtOnce) {
    signIn();
    relaunch();
    api.state = {Household::both, true};
    makeGate();
    EXPECT_FALSE(gate->start());
    settle();
    EXPECT_TRUE(gate->completed());
    EXPECT_FALSE(gate->locked());
    EXPECT_TRUE(defaults.boolean(OnboardingGate::onboardedKey));
    EXPECT_TRUE(noted("onboarding: already completed for this account"));
}

TEST_F(OnboardingGateTest, FlagOfAnotherAccountCountsAsAbsent) {
    signIn("erste@example.org");
    relaunch();
    api.state = {Household::cats, true};
    makeGate();
    gate->start();
    settle();
    ASSERT_TRUE(gate->completed());
    EXPECT_EQ(defaults.string(OnboardingGate::onboardedAccountKey), "erste@example.org");

    // The second account signs in while the program is not running; the flag stays behind.
    session->signOut(false);
    // Signing out removes the flag, so it is written back by hand to get the state of an account
    // changed behind the gate's back.
    defaults.set(OnboardingGate::onboardedKey, true);
    defaults.set(OnboardingGate::onboardedAccountKey, "erste@example.org");
    // Without a gate the next sign-in reaches nobody, as if the program were not running.
    gate.reset();
    signIn("zweite@example.org");
    relaunch();
    api.state = {std::nullopt, false};
    // Leaves the first launch out of the log, so that front() below is the new gate's own
    // question.
    log.lines.clear();
    makeGate();
    EXPECT_FALSE(gate->completed());
    EXPECT_TRUE(gate->checking());
    gate->start();
    settle();
    EXPECT_EQ(log.lines.front(), "status");
    EXPECT_TRUE(gate->locked());
}

TEST_F(OnboardingGateTest, FirstDeviceWalkThroughToThePetsOnTheDesktop) {
    pets.offered = {sampleCat("mimi", "Mimi"), sampleCat("tiger", "Tiger")};
    makeGate();
    gate->start();
    queue.advance(0.6);
    auto* m = gate->model();
    ASSERT_TRUE(m);
    m->skipTour();
    signInThroughWindow("neu@example.org");
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_TRUE(gate->locked()); // not completed: the window stays
    ASSERT_EQ(gate->model(), m);
    EXPECT_EQ(m->step(), Step::household);
    m->next();
    settle();
    EXPECT_EQ(m->step(), Step::pets);
    EXPECT_EQ(OnboardingFrame::primary(*m)->title, "Mimi und Tiger ziehen ein");
    m->next();
    settle();
    EXPECT_EQ(m->step(), Step::done);
    // Covers the closing page's pause, after which the gate drops the model. The pointer m must
    // not be used from here on.
    queue.advance(3.3);
    EXPECT_FALSE(gate->model());
    EXPECT_FALSE(gate->locked());
    EXPECT_EQ(window.closes, std::vector<bool>{true});
    EXPECT_TRUE(defaults.boolean(OnboardingGate::onboardedKey));
    EXPECT_TRUE(defaults.boolean(OnboardingGate::welcomedKey));
    EXPECT_TRUE(noted("onboarding finished (household cats, second device false)"));
    EXPECT_EQ(intros, 0);
    // The introduction waits until the window has closed; it has not started when onboarding
    // finishes.
    queue.advance(0.8);
    EXPECT_EQ(intros, 1);
    EXPECT_EQ(cats.size(), 2u);
}

TEST_F(OnboardingGateTest, SecondDeviceFinishesWithoutIntroduction) {
    signIn();
    relaunch();
    // Not completed when the launch asks; completed elsewhere by the time the window asks.
    api.answers = {{std::nullopt, false}, {Household::dogs, true}};
    // The launch uses up the first answer and locks; the window's sign-in work gets the second one
    // and finishes without showing another step.
    makeGate();
    gate->start();
    settle();
    EXPECT_FALSE(gate->locked());
    EXPECT_FALSE(gate->model());
    EXPECT_EQ(window.opens, 1);
    EXPECT_EQ(window.closes, std::vector<bool>{true});
    EXPECT_TRUE(noted("onboarding finished (household dogs, second device true)"));
    EXPECT_GE(log.count("welcome"), 1u);
    queue.advance(2);
    EXPECT_EQ(intros, 0);
}

TEST_F(OnboardingGateTest, SignOutReopensTheWindowUnlessLeaving) {
    signIn();
    relaunch();
    api.state = {Household::cats, true};
    makeGate();
    gate->start();
    settle();
    ASSERT_FALSE(gate->locked());
    defaults.set(OnboardingModel::tourSeenKey, true);
    session->signOut(false);
    EXPECT_TRUE(gate->locked());
    EXPECT_FALSE(defaults.contains(OnboardingGate::onboardedKey));
    EXPECT_EQ(log.count("clear hidden dogs"), 1u);
    // No time has passed on the queue: a sign-out opens the window at once, unlike the delayed
    // opening at launch.
    EXPECT_EQ(window.opens, 1);
    ASSERT_TRUE(gate->model());
    EXPECT_EQ(gate->model()->step(), Step::signIn);

    // Signing out again while the window is open closes it at once and opens a fresh one.
    signIn();
    session->signOut(false);
    EXPECT_EQ(window.closes.back(), false);
    EXPECT_EQ(window.opens, 2);

    gate->leaving = true;
    signIn();
    session->signOut(false);
    EXPECT_EQ(window.opens, 2);
    settle();
}

TEST_F(OnboardingGateTest, LateAccountRestoreUnlocksAndClosesTheWindow) {
    signIn();
    api.state = {Household::cats, true};
    // At start the keychain has not answered yet: nobody seems signed in.
    relaunch(false);
    makeGate();
    EXPECT_TRUE(gate->start());
    queue.advance(0.7);
    EXPECT_EQ(window.opens, 1);
    session->restore();
    gate->accountRestored();
    // The account coming back is enough to unlock. The service has not answered yet; completed()
    // holds only after settle().
    EXPECT_FALSE(gate->locked());
    EXPECT_EQ(window.closes.size(), 1u);
    settle();
    EXPECT_TRUE(gate->completed());
}

TEST_F(OnboardingGateTest, AnAccountBackBeforeTheLaunchAsksIsWhatTheGateAnswers) {
    signIn();
    defaults.set(OnboardingGate::onboardedKey, true);
    // The flag counts only together with its account. The address is read before relaunch(false),
    // after which nobody is signed in.
    defaults.set(OnboardingGate::onboardedAccountKey, *session->email());
    relaunch(false);
    makeGate();
    EXPECT_TRUE(gate->locked()) << "nobody seems signed in before the keychain answers";
    // The launch waits for the keychain; what it starts before asking the gate (the away state,
    // the icon) reads locked() and must see the account that came back, not the one at creation.
    session->restore();
    gate->accountRestored();
    EXPECT_FALSE(gate->locked());
    EXPECT_EQ(window.opens, 0);
    EXPECT_FALSE(gate->start());
    EXPECT_FALSE(gate->locked());
}

} // namespace
} // namespace px::test
