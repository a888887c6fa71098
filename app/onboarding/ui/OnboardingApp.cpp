/*
 * Builds the onboarding once from the program's services and hands the start-up a set of callbacks
 * that reach it. install() only stores those callbacks; create() runs when one of them asks for it
 * and makes the web API, the pets, the window host and then the gate that drives them. All of it
 * lives in one process-wide Installed object, which the callbacks, the account's signals and
 * makeModel() look into. makeModel() uses the API and pets from there, so it needs create() to
 * have run.
 */
#include "app/onboarding/ui/OnboardingApp.h"

#include "app/account/Account.h"
#include "app/account/Places.h"
#include "app/core/AppParts.h"
#include "app/core/AppSettings.h"
#include "app/core/DogStore.h"
#include "app/core/EventLog.h"
#include "app/core/LaunchAtLogin.h"
#include "app/core/Services.h"
#include "app/onboarding/OnboardingGate.h"
#include "app/onboarding/ServicePets.h"
#include "app/onboarding/StageModel.h"
#include "app/onboarding/ui/Brand.h"
#include "app/onboarding/ui/IntroApp.h"
#include "app/onboarding/ui/QtOnboardingHost.h"
#include "app/roster/CatManager.h"
#include "app/world/AwayController.h"
#include "kit/core/Environment.h"
#include "kit/core/Random.h"
#include "kit/core/WorkerPool.h"
#include "kit/onboarding/OnboardingAPI.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPalette>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace px {

namespace {

// What create() builds and keeps. The gate is made from the API and the host, so it comes after
// them, and a gate that is set tells create() that the work is done.
struct Installed {
    std::unique_ptr<OnboardingAPI> api;
    std::unique_ptr<OnboardingPets> pets;
    OnboardingWindow::Hooks hooks;
    std::unique_ptr<QtOnboardingHost> host;
    std::unique_ptr<OnboardingGate> gate;
    Connection signedIn, signedOut, restored;
};

// Never destroyed: its window belongs to the Qt application, which is gone by the time static
// objects are.
Installed& installed() {
    static auto* i = new Installed;
    return *i;
}

// The clock from the services if there is one, otherwise a system clock of its own. The cast gives
// both branches one type, so the result is a reference to a clock that outlives the call.
const WallClock& wallClock() {
    static SystemWallClock wall;
    return services().wallClock ? *services().wallClock : static_cast<const WallClock&>(wall);
}

bool reduceMotion() {
    // The desktop's animation switch stands for the system's reduce-motion setting.
    return programEnvironment().isSet("PX_REDUCE_MOTION");
}

// A random id in the form of a version 4 UUID: 32 hex digits in groups of 8, 4, 4, 4 and 12. The
// upper bound 15.999 keeps the truncated digit within 0 to 15.
std::string uuid() {
    auto& r = Random::shared();
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20)
            s += '-';
        int v = int(r.rnd(0, 15.999));
        // The digit that carries the UUID version.
        if (i == 12)
            v = 4;
        // The UUID variant digit must be 8, 9, a or b: the two low bits stay random, so a drawn 13
        // becomes 8 + 1 = 9.
        if (i == 16)
            v = 8 + (v & 3);
        s += hex[v & 15];
    }
    return s;
}

// Does nothing once a gate exists, so createGate and startGate may both call it. The services must
// already hold a main queue and defaults, which are used here without a check. The appearance is
// set before the host is made because a window takes its palette from the Brand colours when it is
// constructed. A system window colour of lightness 32 counts as dark, one of 240 as light.
void create() {
    auto& i = installed();
    if (i.gate)
        return;
    auto& s = services();
    auto& account = Account::shared();
    auto& queue = *s.mainQueue;
    i.api = std::make_unique<OnboardingAPI>(account.client(), WorkerPool::shared(), queue);
    i.pets = std::make_unique<ServicePets>(account.client(), wallClock(), WorkerPool::shared(), queue);

    // The test runs' pictures may ask for the other appearance (OnboardingSnapshots).
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        Brand::darkMode() = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;

    OnboardingWindow::Hooks hooks;
    hooks.now = [] { return wallClock().now(); };
    hooks.openURL = [](const std::string& url) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    };
    // The delegate gets the request when there is one, so it can do its own quitting; without it
    // the event loop is ended directly.
    hooks.quit = [] {
        if (auto* d = RunningApp::current())
            d->requestQuit();
        else
            QCoreApplication::exit(0);
    };
    hooks.reduceMotion = reduceMotion;
    // The function is looked up when the user asks for the removal, not copied here. While it is
    // empty nothing happens.
    hooks.removeEverything = [] {
        if (auto& remove = OnboardingApp::removeEverything())
            remove();
    };
    hooks.stageWarmUp = StageModel::warmUp(programEnvironment());
    hooks.storageNotice = [] { return Account::shared().storageNotice(); };
    hooks.storageChanged = &account.changed;
    i.hooks = hooks;
    i.host = std::make_unique<QtOnboardingHost>(account.session(), hooks);

    OnboardingGate::Context c{
        queue, *s.defaults, account.session(), *i.api, *i.host, [](OnboardingModel::Step step) {
            return OnboardingApp::makeModel(step, std::nullopt, std::nullopt);
        }};
    c.catCount = [] { return AppSettings::shared()->cats.size(); };
    c.refreshIcon = [] { RunningApp::refreshStatusIconIfRunning(); };
    c.clearHiddenDogs = [] { DogStore::shared().clearHidden(); };
    c.note = [](std::string_view line) { EventLog::note(line); };
    // The pets go out while the program is locked and come back when it opens; presence comes
    // later, so every pet belongs here.
    if (services().overlays) {
        c.updateAway = [](bool animated) { CatManager::shared().updateAway(animated); };
        c.applyPresence = [] {
            CatManager::shared().setHere(Places::exists() ? Places::shared().model().here() : std::nullopt,
                                         false);
        };
        c.welcomeArrivals = [] {
            if (Places::exists())
                Places::shared().openWelcome();
        };
        // The introduction is held back only when presence is known and lists no pet here. Without
        // Places, or while presence has no answer yet, it may start.
        c.presenceAllowsIntro = [] {
            if (!Places::exists())
                return true;
            auto here = Places::shared().model().here();
            return !here || !here->empty();
        };
        c.isAway = [] { return CatManager::shared().isAway(); };
        c.startIntro = [] { IntroApp::start(); };
    }
    // The test hooks may still change the context, so they run before it is moved into the gate.
    // The gate does not exist at that moment, which is why they get functions that look it up
    // later. The window function gives null unless the gate's window is open.
    c.testSignOut = programEnvironment().isSet("PX_TEST_SIGNOUT");
    if (auto& install = OnboardingApp::testHooks())
        install(
            c, [] { return installed().gate.get(); },
            []() -> QWidget* {
                auto& in = installed();
                return in.gate && in.gate->windowOpen() && in.host ? in.host->window() : nullptr;
            });
    i.gate = std::make_unique<OnboardingGate>(std::move(c));

    auto* gate = i.gate.get();
    // The handlers hold the bare gate pointer. It stays valid because the gate and the connections
    // sit in the same object, which is not destroyed.
    i.signedIn = account.didSignIn.connect([gate] { gate->signedIn(); });
    i.signedOut = account.didSignOut.connect([gate] { gate->signedOut(); });
    i.restored = account.didRestore.connect([gate] {
        // A launch that waited for this answer decides now; one that stopped waiting decided
        // signed out, which the answer may change.
        const bool decided = gate->started();
        // Both flags are read before accountRestored(), since that call may change them and the
        // checks below need the state from before the answer.
        const bool wasLocked = gate->locked();
        gate->accountRestored();
        RunningApp::accountRestoredIfRunning();
        if (!decided)
            return;
        // The program was locked only because the keychain had not answered: its welcome comes now.
        if (wasLocked && !gate->locked())
            if (auto* delegate = RunningApp::current())
                delegate->welcomeIfDue();
        if (services().overlays)
            CatManager::shared().updateAway(false);
    });
}

} // namespace

OnboardingGate* OnboardingApp::gate() {
    return installed().gate.get();
}

// The callbacks fetch the shared objects when they are called, so the model works with the
// settings, dogs and account of that moment. The API and pets are dereferenced right away.
std::unique_ptr<OnboardingModel> OnboardingApp::makeModel(OnboardingModel::Step step,
                                                          std::optional<bool> asksAutostart,
                                                          std::optional<bool> hadPets) {
    auto& in = installed();
    auto& sv = services();
    auto& acc = Account::shared();
    OnboardingModel::Context m{*sv.mainQueue, *sv.defaults, acc.session(), wallClock(), *in.api, *in.pets};
    // One run of the account's pet sync; the error it leaves behind fails the step.
    m.sync = [](std::function<void(std::optional<std::string>)> done) {
        auto& sync = Account::shared().sync();
        // The error is read inside the completion, because before the run has ended it could still
        // be that of an earlier one.
        sync.sync([&sync, done] { done(sync.lastError()); });
    };
    m.cats = [] { return AppSettings::shared()->cats; };
    m.setCats = [](std::vector<CatProfile> cats) {
        AppSettings::shared().set(&SettingsValues::cats, std::move(cats));
    };
    m.dogs = [] { return DogStore::shared().dogs(); };
    m.setLaunchAtLogin = [](bool on) { return LaunchAtLogin::shared().set(on); };
    m.shouldAskAutostart = [] { return LaunchAtLogin::shared().shouldAsk(); };
    m.dryRun = LaunchAtLogin::dryRunFrom(programEnvironment());
    m.reduceMotion = reduceMotion;
    m.note = [](std::string_view line) { EventLog::note(line); };
    m.welcomeArrivals = [] {
        if (Places::exists())
            Places::shared().openWelcome();
    };
    m.newId = uuid;
    m.lastEmail = [] { return Account::shared().lastEmail(); };
    return std::make_unique<OnboardingModel>(std::move(m), step, asksAutostart, hadPets);
}

const OnboardingWindow::Hooks& OnboardingApp::windowHooks() {
    return installed().hooks;
}

// Returns the stored function by reference so that the caller can assign it. It is empty until
// then, and callers test it before the call.
std::function<void()>& OnboardingApp::removeEverything() {
    static std::function<void()> remove;
    return remove;
}

OnboardingApp::TestHooks& OnboardingApp::testHooks() {
    static TestHooks hooks;
    return hooks;
}

// Nothing is created here: the start-up decides when by calling the entries. showOnboarding and
// locked may be called before there is a gate; the first then does nothing and the second answers
// false.
void OnboardingApp::install(AppParts& parts) {
    parts.createGate = [] { create(); };
    parts.startGate = [] {
        // Makes the gate if createGate was not called before, so the dereference below holds.
        create();
        return installed().gate->start();
    };
    parts.showOnboarding = [] {
        if (auto* g = gate())
            g->show();
    };
    parts.locked = [] {
        auto* g = gate();
        return g ? g->locked() : false;
    };
    parts.signedIn = [] { return Account::shared().session().isSignedIn(); };
    parts.accountKnown = [] { return Account::shared().known(); };
    parts.stopWaitingForAccount = [] { Account::shared().stopWaiting(); };
}

} // namespace px
