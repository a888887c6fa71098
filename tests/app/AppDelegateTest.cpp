/*
 * Runs the delegate's start-up, clicks, status icon and quit against fakes, with time moved by
 * hand on a virtual main queue. Parts handed to the delegate append their name to one shared list
 * of steps, so a test compares what ran, and in which order, as plain strings. The parts that
 * answer questions read the fixture's flags at the moment they are called, so a test can sign in
 * or go away after the launch. Tests clear the list before the stretch they are interested in, and
 * step just short of a delay and then just past it to pin the moment down.
 */
#include "app/shell/AppDelegate.h"
#include "app/core/AppSettings.h"
#include "app/core/Updater.h"
#include "app/menu/StatusIcon.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/FakeAppIdentity.h"
#include "platform/fake/FakeStatusItem.h"
#include "platform/fake/MemoryDefaults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace px;

namespace {

// A whole program on fakes: every part records when the start-up reaches it.
struct Launch : ::testing::Test {
    // The settings are built from the defaults and the queue and hold on to this fixture's
    // objects, so these two have to stay declared before them.
    MemoryDefaults defaults;
    VirtualMainQueue queue;
    AppSettings settings{defaults, queue};
    FakeAppIdentity identity;
    // Renewed by each make(). A delegate gets a reference to it, so an earlier delegate must be
    // gone before make() is called again; the loops below manage that by keeping the delegate
    // local to one round.
    std::unique_ptr<Updater> updater;
    // Not owned: the delegate receives the item as a unique_ptr and this only looks at it. It is
    // null until the launch has asked for a status item, and stale once that delegate is gone.
    FakeStatusItem* item = nullptr;
    std::vector<std::string> steps;
    // Statuses the delegate wanted to end the program with. They are collected here instead of
    // ending the test process, so a second exit would show up as a second entry.
    std::vector<int> exits;

    // What the parts answer.
    bool signedIn = true;
    // Locked means that either of these two is false. The parts read them through the fixture, so
    // changing them after the launch changes the next answer.
    bool onboarded = true;
    bool away = false;
    // Empty means nothing is known about presence, which is not the same as a count of zero pets
    // here.
    std::optional<PresenceCount> presence;

    std::unique_ptr<AppDelegate> make(LaunchEnvironment env = {}) { return make(env, allParts()); }
    std::unique_ptr<AppDelegate> make(LaunchEnvironment env, AppParts parts) {
        updater = std::make_unique<Updater>(identity, defaults);
        AppDelegate::Context c{queue,
                               defaults,
                               settings,
                               *updater,
                               [this] {
                                   steps.push_back("status item");
                                   // The raw pointer is taken before the item is moved out to the
                                   // delegate; afterwards it is the tests' only way to click it or
                                   // read its look.
                                   auto s = std::make_unique<FakeStatusItem>();
                                   item = s.get();
                                   return s;
                               },
                               [this](int status) { exits.push_back(status); }};
        return std::make_unique<AppDelegate>(std::move(c), std::move(parts), env);
    }

    // The name is captured by value because the returned function outlives this call.
    std::function<void()> record(std::string name) {
        return [this, name] { steps.push_back(name); };
    }

    // Leaves accountKnown, stopWaitingForAccount and quitting unset. Without accountKnown the
    // launch does not wait for a sign-in and goes straight on to the gate; tests about waiting or
    // quitting fill these in themselves.
    AppParts allParts() {
        AppParts p;
        p.createGate = record("gate");
        // Returns true when the program is locked, the same condition as the locked part: signed
        // in but not onboarded gives !(true && false), so true.
        p.startGate = [this] {
            steps.push_back("gate start");
            return !(signedIn && onboarded);
        };
        p.locked = [this] { return !(signedIn && onboarded); };
        p.signedIn = [this] { return signedIn; };
        p.showOnboarding = record("onboarding window");
        p.givePanelButton = [this](StatusItem&) { steps.push_back("panel button"); };
        p.togglePanel = record("panel toggled");
        p.openPanel = record("panel opened");
        p.openSettingsWindow = record("settings window");
        p.resync = record("resync");
        p.startRoster = record("roster");
        p.startNotifications = record("notifications");
        // The delegate repeats this one on a timer. Tests that compare the exact steps over more
        // than two seconds set it to null, and others count a single name instead.
        p.pollQuiet = record("quiet poll");
        p.startPower = record("power");
        p.startGreeter = record("greeter");
        p.startToys = record("toys");
        p.startAway = record("away");
        p.isAway = [this] { return away; };
        p.awayRemaining = [] { return std::string("noch 12 Min."); };
        p.startAccount = record("account");
        p.presence = [this] { return presence; };
        p.testHooks = {record("settings snapshots"), record("remove everything"),
                       record("onboarding snapshots")};
        p.startIntro = record("intro");
        return p;
    }
};

// Holds for locked and unlocked launches alike: the gate is asked last, so its answer only decides
// what follows, such as the introduction. It does not hold while the stored sign-in is still
// unread.
const std::vector<std::string> orderUpToGate{"gate",
                                             "status item",
                                             "panel button",
                                             "roster",
                                             "notifications",
                                             "quiet poll",
                                             "power",
                                             "greeter",
                                             "toys",
                                             "away",
                                             "account",
                                             "settings snapshots",
                                             "remove everything",
                                             "onboarding snapshots",
                                             "gate start"};

} // namespace

// The introduction is due between 1.19 and 1.21 seconds after the launch. That is before the
// second quiet poll at two seconds, so the exact comparisons here see no poll.
TEST_F(Launch, UnlockedFirstLaunchStartsEverythingInOrderAndIntroducesThePetsLater) {
    auto app = make();
    app->applicationDidFinishLaunching();
    EXPECT_EQ(steps, orderUpToGate);
    EXPECT_TRUE(defaults.boolean(AppSettings::welcomedKey));

    steps.clear();
    queue.advance(1.19);
    EXPECT_EQ(steps, std::vector<std::string>{});
    queue.advance(0.02);
    EXPECT_EQ(steps, std::vector<std::string>{"intro"});

    // The status item: the cat face as a mask, the plain tooltip, not greyed.
    ASSERT_TRUE(item && item->image);
    EXPECT_EQ(item->image->pixels(), StatusIcon::canvas(RGBA(0, 0, 0, 255)).pixels());
    EXPECT_EQ(item->toolTip, "Purrmanorix");
    EXPECT_FALSE(item->appearsDisabled);

    // A settings change reaches the roster.
    steps.clear();
    // The change arrives through the queue, so nothing is recorded until runPending().
    settings.set(&SettingsValues::speed, 1.5);
    queue.runPending();
    EXPECT_EQ(steps, std::vector<std::string>{"resync"});
}

// Only the presence of a variable counts: an empty PX_INTRO and a PX_TEST_MENU of "0" both switch
// on. The name has to match in full, so PX_INTRODUCE does not count as PX_INTRO.
TEST(LaunchEnvironment, ReadsItsSwitchesWhateverTheirValue) {
    auto env = LaunchEnvironment::from(FakeEnvironment{{"PX_INTRO", ""}, {"PX_TEST_MENU", "0"}});
    EXPECT_TRUE(env.intro);
    EXPECT_TRUE(env.testMenu);
    env = LaunchEnvironment::from(FakeEnvironment{{"PX_INTRODUCE", "1"}});
    EXPECT_FALSE(env.intro);
    EXPECT_FALSE(env.testMenu);
}

// The introduction runs when the user has not been welcomed or the switch is set, so of the four
// combinations only welcomed without the switch stays silent. The key is true afterwards in each
// of them.
TEST_F(Launch, WelcomeAndIntroSwitch) {
    struct Case {
        bool welcomed;
        bool introSwitch;
        bool introExpected;
    };
    for (auto c : {Case{false, false, true}, Case{true, false, false}, Case{true, true, true},
                   Case{false, true, true}}) {
        SCOPED_TRACE(testing::Message() << "welcomed " << c.welcomed << ", PX_INTRO " << c.introSwitch);
        steps.clear();
        // The defaults are shared by all rounds and the launch writes this key, so it is set anew
        // before each delegate is made.
        defaults.set(AppSettings::welcomedKey, c.welcomed);
        auto app = make({.intro = c.introSwitch});
        app->applicationDidFinishLaunching();
        queue.advance(5);
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "intro"), c.introExpected ? 1 : 0);
        EXPECT_TRUE(defaults.boolean(AppSettings::welcomedKey));
    }
}

TEST_F(Launch, LockedLaunchStopsAtTheGateGreysTheIconAndClicksShowTheOnboarding) {
    // The three ways to be locked; signed in and onboarded is the one combination left out.
    for (auto [in, done] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
        SCOPED_TRACE(testing::Message() << "signed in " << in << ", onboarded " << done);
        signedIn = in;
        onboarded = done;
        steps.clear();
        defaults.remove(AppSettings::welcomedKey);
        auto app = make();
        app->applicationDidFinishLaunching();
        EXPECT_EQ(steps, orderUpToGate);
        queue.advance(5);
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "intro"), 0);
        // A locked launch must not use up the welcome, or the user would never get it after
        // unlocking.
        EXPECT_FALSE(defaults.contains(AppSettings::welcomedKey));
        EXPECT_TRUE(item->appearsDisabled);
        // The missing sign-in is named first: signed out but onboarded still shows the signed-out
        // text, and the set-up text needs a signed-in user.
        EXPECT_EQ(item->toolTip, in ? AppDelegate::setUpToolTip : AppDelegate::signedOutToolTip);

        steps.clear();
        item->click();
        app->openSettings();
        app->applicationShouldHandleReopen();
        EXPECT_EQ(steps,
                  (std::vector<std::string>{"onboarding window", "onboarding window", "onboarding window"}));
    }
}

TEST_F(Launch, AnUnlockAfterALockedLaunchBringsTheWelcomeOnce) {
    // The keychain answers after the launch: the program was locked only until then.
    signedIn = false;
    defaults.remove(AppSettings::welcomedKey);
    auto app = make();
    app->applicationDidFinishLaunching();
    signedIn = true;
    onboarded = true;
    // Marks the welcome as given at once and only then waits out the delay for the introduction.
    // The second call below finds the mark and schedules nothing.
    app->welcomeIfDue();
    EXPECT_TRUE(defaults.boolean(AppSettings::welcomedKey));
    queue.advance(AppDelegate::introDelay + 0.1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "intro"), 1);
    app->welcomeIfDue();
    queue.advance(5);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "intro"), 1);
}

TEST_F(Launch, UnlockedClicksToggleThePanelAndReopenOpensTheSettings) {
    auto app = make();
    app->applicationDidFinishLaunching();
    steps.clear();
    item->click();
    item->click();
    app->applicationShouldHandleReopen();
    EXPECT_EQ(steps, (std::vector<std::string>{"panel toggled", "panel toggled", "settings window"}));
}

TEST_F(Launch, AClickBeforeTheSignInIsReadIsAnsweredOnceItIs) {
    // Read as signed in and onboarded: the click opens the panel, not the onboarding window of a
    // lock decided too early. Read as signed out: the onboarding window. Only the last request
    // counts.
    for (bool in : {true, false}) {
        SCOPED_TRACE(in);
        bool known = false;
        signedIn = false;
        auto parts = allParts();
        parts.accountKnown = [&] { return known; };
        // The delegate is declared after the flag its parts refer to, so it is destroyed first and
        // never reads a dead variable.
        auto app = make({}, std::move(parts));
        app->applicationDidFinishLaunching();
        steps.clear();
        item->click();
        // Replaces the click as the waiting request. That is why the signed-in round expects the
        // settings window and no panel.
        app->openSettings();
        app->accountRestored(); // not known yet: nothing to answer
        EXPECT_EQ(steps, std::vector<std::string>{});

        known = true;
        signedIn = in;
        app->accountRestored();
        EXPECT_EQ(steps, (std::vector<std::string>{"roster", "away", "gate start",
                                                   in ? "settings window" : "onboarding window"}));
        steps.clear();
        // The answer has been dealt with and the waiting request used up, so a repeat runs neither
        // the roster nor the gate again. The click after it is handled directly.
        app->accountRestored();
        item->click();
        EXPECT_EQ(steps, std::vector<std::string>{in ? "panel toggled" : "onboarding window"});
    }
}

// The lock depends on who is signed in: the launch asks the gate, and lets the pets out, only once
// the keychain has answered. The welcome (and "PX_INTRO") comes with that answer.
TEST_F(Launch, TheGateAndThePetsWaitForTheStoredSignIn) {
    bool known = false;
    auto parts = allParts();
    parts.accountKnown = [&] { return known; };
    parts.stopWaitingForAccount = record("gave up");
    parts.pollQuiet = nullptr;
    // Already welcomed, so an introduction in this test can only come from the switch set below.
    defaults.set(AppSettings::welcomedKey, true);
    LaunchEnvironment env;
    env.intro = true;
    auto app = make(env, std::move(parts));
    app->applicationDidFinishLaunching();
    // The roster, the away part and the start of the gate are missing here; they are exactly the
    // steps that follow once the sign-in is known. Everything else does not wait.
    EXPECT_EQ(steps, (std::vector<std::string>{"gate", "status item", "panel button", "notifications",
                                               "power", "greeter", "toys", "account", "settings snapshots",
                                               "remove everything", "onboarding snapshots"}));
    steps.clear();
    queue.advance(1);
    known = true;
    app->accountRestored();
    EXPECT_EQ(steps, (std::vector<std::string>{"roster", "away", "gate start"}));
    queue.advance(AppDelegate::introDelay + 0.1);
    EXPECT_EQ(steps.back(), "intro");
    // The backstop is gone with the answer.
    steps.clear();
    // A whole waiting time passes after the answer. Had the timer survived, "gave up" would be
    // recorded here.
    queue.advance(AppDelegate::accountWait);
    EXPECT_EQ(steps, std::vector<std::string>{});
}

TEST_F(Launch, AKeychainThatNeverAnswersCountsAsSignedOutAfterAFewSeconds) {
    bool known = false;
    signedIn = false;
    auto parts = allParts();
    parts.accountKnown = [&] { return known; };
    // Stands for the account settling on signed out: known turns true while signedIn stays false,
    // so the gate that is asked next finds the program locked.
    parts.stopWaitingForAccount = [&] {
        steps.push_back("gave up");
        known = true;
    };
    parts.pollQuiet = nullptr;
    auto app = make({}, std::move(parts));
    app->applicationDidFinishLaunching();
    steps.clear();
    item->click();
    queue.advance(AppDelegate::accountWait - 0.1);
    EXPECT_EQ(steps, std::vector<std::string>{});
    queue.advance(0.2);
    // Giving up takes the same path as a real answer, including the click made during the wait,
    // which now leads to the onboarding window.
    EXPECT_EQ(steps,
              (std::vector<std::string>{"gave up", "roster", "away", "gate start", "onboarding window"}));
    EXPECT_TRUE(item->appearsDisabled);
    // A late answer decides nothing again.
    steps.clear();
    app->accountRestored();
    queue.advance(10);
    EXPECT_EQ(steps, std::vector<std::string>{});
}

TEST_F(Launch, WithoutTheLaterPartsTheProgramStartsUnlockedAndKeepsTheWelcomeForTheIntroduction) {
    // Every part is an empty function here, so the delegate has to check each one before calling
    // it. With no part to ask, it counts as unlocked.
    auto app = make({}, AppParts{});
    app->applicationDidFinishLaunching();
    EXPECT_EQ(steps, std::vector<std::string>{"status item"});
    EXPECT_FALSE(app->locked());
    EXPECT_FALSE(item->appearsDisabled);
    EXPECT_FALSE(defaults.contains(AppSettings::welcomedKey));
    item->click(); // nothing to open yet, and nothing breaks
    app->applicationShouldHandleReopen();
    queue.advance(10);
}

TEST_F(Launch, QuietMonitorIsPolledAtOnceAndEveryTwoSeconds) {
    auto app = make();
    app->applicationDidFinishLaunching();
    auto polls = [&] { return std::count(steps.begin(), steps.end(), "quiet poll"); };
    EXPECT_EQ(polls(), 1);
    queue.advance(1.99);
    EXPECT_EQ(polls(), 1);
    queue.advance(0.02);
    EXPECT_EQ(polls(), 2);
    queue.advance(4);
    // Polls fall at 0, 2, 4 and 6 seconds, and the clock now stands at 6.01, which makes four.
    EXPECT_EQ(polls(), 4);
    // Launching twice starts nothing twice.
    app->applicationDidFinishLaunching();
    queue.advance(2);
    // Only the poll at 8 seconds was added. A second launch that polled at once or started another
    // timer would push the count past five.
    EXPECT_EQ(polls(), 5);
}

TEST_F(Launch, TestMenuOpensThePanelThreeSecondsLater) {
    for (bool on : {false, true}) {
        steps.clear();
        auto app = make({.testMenu = on});
        app->applicationDidFinishLaunching();
        queue.advance(2.99);
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "panel opened"), 0);
        queue.advance(0.02);
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "panel opened"), on ? 1 : 0);
    }
}

TEST_F(Launch, OnlyASignedCopyStartsTheUpdater) {
    for (auto team : {std::optional<std::string>{}, std::optional<std::string>{"TEAM123456"}}) {
        // Set before make(), which builds a new updater on this identity; started() therefore
        // speaks of this round's updater alone.
        identity.team = team;
        auto app = make();
        app->applicationDidFinishLaunching();
        EXPECT_EQ(updater->started(), team.has_value());
    }
}

TEST(StatusLook, TooltipAndGreyedLookFollowTheHousehold) {
    struct Case {
        bool noneHere, away, locked, signedIn;
        bool disabled;
        const char* toolTip;
    };
    const Case cases[] = {
        {false, false, false, true, false, "Purrmanorix"},
        {false, true, false, true, true, "Purrmanorix – draußen (noch 5 Min.)"},
        {true, false, false, true, true, "Purrmanorix – Gerade ist keines deiner Tiere hier"},
        // No pet here wins over away.
        {true, true, false, true, true, "Purrmanorix – Gerade ist keines deiner Tiere hier"},
        // Locked, the tooltip tells why, whatever else holds.
        {false, false, true, false, true, "Purrmanorix – Nicht angemeldet"},
        {true, true, true, false, true, "Purrmanorix – Nicht angemeldet"},
        {false, true, true, true, true, "Purrmanorix – Einrichtung noch nicht abgeschlossen"},
    };
    for (const auto& c : cases) {
        // A plain function of its arguments, so the order of precedence can be checked without a
        // launch: locked comes first, then no pet here, then away.
        auto look = AppDelegate::statusLook(c.noneHere, c.away, c.locked, c.signedIn, "noch 5 Min.");
        EXPECT_EQ(look, (StatusLook{c.disabled, c.toolTip}))
            << "none here " << c.noneHere << ", away " << c.away << ", locked " << c.locked << ", signed in "
            << c.signedIn;
    }
}

TEST_F(Launch, RefreshReadsPresenceAndAwayOnlyWhenTheyKnowSomething) {
    auto app = make();
    app->applicationDidFinishLaunching();
    struct Case {
        std::optional<PresenceCount> presence;
        bool away;
        bool disabled;
        std::string toolTip;
    };
    // The greyed look needs known pets with none of them here: {2, 0} greys the icon while {0, 0}
    // does not, although both have nobody here.
    const std::vector<Case> cases{
        {std::nullopt, false, false, "Purrmanorix"},
        {PresenceCount{0, 0}, false, false, "Purrmanorix"}, // the service knows no pets
        {PresenceCount{2, 1}, false, false, "Purrmanorix"},
        {PresenceCount{2, 0}, false, true, "Purrmanorix – Gerade ist keines deiner Tiere hier"},
        {std::nullopt, true, true, "Purrmanorix – draußen (noch 12 Min.)"},
    };
    for (const auto& c : cases) {
        presence = c.presence;
        away = c.away;
        AppDelegate::refreshStatusIconIfRunning();
        EXPECT_EQ(item->appearsDisabled, c.disabled) << c.toolTip;
        EXPECT_EQ(item->toolTip, c.toolTip);
    }
    // While a bubble points at the item it has no tooltip, and a refresh meanwhile keeps it so;
    // afterwards the current one comes back.
    app->setToolTipHidden(true);
    EXPECT_EQ(item->toolTip, "");
    // The state changes from away to present while the tooltip is hidden. The text shown
    // afterwards must be worked out anew, not restored from before the hiding.
    presence = PresenceCount{2, 1};
    away = false;
    AppDelegate::refreshStatusIconIfRunning();
    EXPECT_EQ(item->toolTip, "");
    app->setToolTipHidden(false);
    EXPECT_EQ(item->toolTip, "Purrmanorix");
}

TEST_F(Launch, QuitTellsPresenceFirstThenWritesWhatIsPendingThenEnds) {
    struct Case {
        const char* name;
        bool presenceTold;  // presence has something to tell the service
        double answerAfter; // when presence runs its callback (< 0: never)
        double endsAfter;   // when the program ends
    };
    const Case cases[] = {
        {"nothing to tell", false, -1, 0},
        {"told quickly", true, 0.3, 0.3},
        {"told at the fallback", true, 1.5, 1.5},
        {"presence never answers", true, -1, AppDelegate::quitBackstop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exits.clear();
        steps.clear();
        auto parts = allParts();
        std::function<void()> answer;
        // Returning false means there is nothing to wait for and the quit goes on at once. After
        // true the program ends when done is called, or at the backstop if that never happens.
        parts.quitting = [&](std::function<void()> done) {
            steps.push_back("presence told");
            if (!c.presenceTold)
                return false;
            answer = done;
            if (c.answerAfter >= 0)
                queue.after(c.answerAfter, [&] {
                    answer();
                    answer(); // a second answer changes nothing
                });
            return true;
        };
        // The program is never launched in this test, so the recorded steps come from the quit
        // alone.
        auto app = make({}, std::move(parts));
        app->addPendingWriter([this] { steps.push_back("needs written"); });
        settings.set(&SettingsValues::scale, 2.0); // a change not yet saved
        steps.clear();

        app->requestQuit();
        app->requestQuit(); // a second signal while quitting
        EXPECT_EQ(steps.front(), "presence told");
        // A quit with nothing to tell has no earlier moment to check. For the others the clock
        // stops 0.01 seconds short, as at 0.29 for an end at 0.3, and the next advance goes 0.01
        // past it.
        if (c.endsAfter > 0) {
            queue.advance(c.endsAfter - 0.01);
            EXPECT_TRUE(exits.empty());
        }
        queue.advance(0.02);
        EXPECT_EQ(exits, std::vector<int>{0});
        // The change reached the defaults before the end, and the other writers ran.
        EXPECT_EQ((*defaults.value(AppSettings::key))["scale"], 2.0);
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "needs written"), 1);
        // Runs well beyond the answer so that a leftover timer would show as a second exit.
        queue.advance(5);
        EXPECT_EQ(exits, std::vector<int>{0});
        // Leaves another scale behind, so that setting 2.0 in the next round is a real change
        // again.
        settings.set(&SettingsValues::scale, 3.0);
        queue.runPending();
    }
}
