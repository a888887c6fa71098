#include "app/shell/AppDelegate.h"

#include "app/core/AppSettings.h"
#include "app/core/Updater.h"
#include "app/menu/StatusIcon.h"
#include "kit/core/Environment.h"
#include "kit/core/Log.h"
#include "platform/Defaults.h"
#include "platform/StatusItem.h"

namespace px {

LaunchEnvironment LaunchEnvironment::from(const Environment& environment) {
    LaunchEnvironment env;
    env.intro = environment.isSet("PX_INTRO");
    env.testMenu = environment.isSet("PX_TEST_MENU");
    return env;
}

AppDelegate::AppDelegate(Context context, AppParts parts, LaunchEnvironment env)
    : c_(std::move(context)), parts_(std::move(parts)), env_(env) {
    setCurrent(this);
}

AppDelegate::~AppDelegate() {
    if (quietTimer_)
        c_.queue.cancel(*quietTimer_);
    if (accountTimer_)
        c_.queue.cancel(*accountTimer_);
    if (RunningApp::current() == this)
        setCurrent(nullptr);
}

AppDelegate* AppDelegate::current() {
    return dynamic_cast<AppDelegate*>(RunningApp::current());
}

void AppDelegate::applicationDidFinishLaunching() {
    if (launched_)
        return;
    launched_ = true;

    if (parts_.createGate)
        parts_.createGate();

    // The status item: the cat face as a mask (the tray draws it in the panel's ink).
    if (c_.makeStatusItem)
        statusItem_ = c_.makeStatusItem();
    if (statusItem_) {
        statusItem_->setTemplateImage(StatusIcon::canvas(RGBA(0, 0, 0, 255)));
        statusItem_->setToolTip("Purrmanorix");
        statusItem_->setAction([this] { statusItemClicked(); });
        if (parts_.givePanelButton)
            parts_.givePanelButton(*statusItem_);
    }

    if (parts_.resync)
        c_.settings.onChange = parts_.resync;
    // The pets come out once it is known whether the program is locked: a start that turns out
    // signed out never shows them first.
    const bool waitForAccount = parts_.accountKnown && !parts_.accountKnown();
    if (!waitForAccount)
        startPets();
    if (parts_.startNotifications)
        parts_.startNotifications();
    if (parts_.pollQuiet) {
        parts_.pollQuiet();
        if (quietTimer_)
            c_.queue.cancel(*quietTimer_);
        quietTimer_ = c_.queue.every(quietPollInterval, [this] { parts_.pollQuiet(); });
    }
    if (parts_.startPower)
        parts_.startPower();
    if (parts_.startGreeter)
        parts_.startGreeter();
    if (parts_.startToys)
        parts_.startToys();
    if (!waitForAccount)
        startAway();

    // Only a signed copy checks for updates by itself.
    c_.updater.start();

    if (parts_.startAccount)
        parts_.startAccount();
    if (env_.testMenu && parts_.openPanel)
        c_.queue.after(testMenuDelay, [this] { parts_.openPanel(); });
    for (auto& hook : parts_.testHooks)
        if (hook)
            hook();

    // Whether the program is locked depends on who is signed in: asked before the keychain has
    // answered, the gate would lock a signed-in user's start for a moment (and open the sign-in
    // page, and lose the welcome). So it waits for the answer, a few seconds at most.
    if (waitForAccount) {
        deciding_ = true;
        accountTimer_ = c_.queue.after(accountWait, [this] {
            accountTimer_.reset();
            if (!deciding_)
                return;
            if (parts_.stopWaitingForAccount)
                parts_.stopWaitingForAccount();
            decideLock();
            accountRestored();
        });
        refreshStatusIcon();
        return;
    }
    decideLock();
}

void AppDelegate::startPets() {
    if (petsStarted_)
        return;
    petsStarted_ = true;
    if (parts_.startRoster)
        parts_.startRoster();
}

void AppDelegate::startAway() {
    if (awayStarted_)
        return;
    awayStarted_ = true;
    if (parts_.startAway)
        parts_.startAway();
}

void AppDelegate::decideLock() {
    deciding_ = false;
    if (accountTimer_) {
        c_.queue.cancel(*accountTimer_);
        accountTimer_.reset();
    }
    startPets();
    startAway();
    const bool lockedNow = parts_.startGate ? parts_.startGate() : false;
    refreshStatusIcon();
    if (lockedNow)
        return;
    welcomeIfDue();
}

void AppDelegate::welcomeIfDue() {
    if (welcomeChecked_)
        return;
    welcomeChecked_ = true;
    // The welcome belongs to the introduction: without one it stays due.
    if (!parts_.startIntro)
        return;
    if (c_.defaults.boolean(AppSettings::welcomedKey) && !env_.intro)
        return;
    c_.defaults.set(AppSettings::welcomedKey, true);
    c_.queue.after(introDelay, [this] { parts_.startIntro(); });
}

bool AppDelegate::locked() const {
    return parts_.locked ? parts_.locked() : false;
}

void AppDelegate::unlessLocked(const std::function<void()>& action) {
    // Right after the start the sign-in is still being read: a click then would get the onboarding
    // window for a lock that lasts only a moment. It is answered once the account is known.
    if (parts_.accountKnown && !parts_.accountKnown()) {
        waiting_ = action;
        return;
    }
    // Locked, the onboarding window is all the user gets.
    const auto& run = locked() ? parts_.showOnboarding : action;
    if (run)
        run();
}

void AppDelegate::statusItemClicked() {
    unlessLocked(parts_.togglePanel);
}

void AppDelegate::openSettings() {
    unlessLocked(parts_.openSettingsWindow);
}

void AppDelegate::applicationShouldHandleReopen() {
    log::info("reopened by a second start");
    openSettings();
}

StatusLook AppDelegate::statusLook(bool noneHere, bool away, bool locked, bool signedIn,
                                   std::string_view awayRemaining) {
    StatusLook look;
    look.disabled = noneHere || away || locked;
    // Locked, a click opens the onboarding window: the lock is what the user needs to know.
    if (locked)
        look.toolTip = signedIn ? setUpToolTip : signedOutToolTip;
    else if (noneHere)
        look.toolTip = "Purrmanorix – Gerade ist keines deiner Tiere hier";
    else if (away)
        look.toolTip = "Purrmanorix – draußen (" + std::string(awayRemaining) + ")";
    else
        look.toolTip = "Purrmanorix";
    return look;
}

void AppDelegate::accountRestored() {
    if (deciding_ && (!parts_.accountKnown || parts_.accountKnown()))
        decideLock();
    if (!waiting_)
        return;
    auto action = std::move(waiting_);
    waiting_ = nullptr;
    unlessLocked(action);
}

void AppDelegate::refreshStatusIcon() {
    const bool away = parts_.isAway ? parts_.isAway() : false;
    bool noneHere = false;
    if (parts_.presence) {
        if (auto p = parts_.presence())
            noneHere = p->places > 0 && p->here == 0;
    }
    if (!statusItem_)
        return;
    const bool signedIn = parts_.signedIn ? parts_.signedIn() : true;
    auto look = statusLook(noneHere, away, locked(), signedIn,
                           away && parts_.awayRemaining ? parts_.awayRemaining() : "");
    statusItem_->setAppearsDisabled(look.disabled);
    statusItem_->setToolTip(toolTipHidden_ ? std::string() : look.toolTip);
}

void AppDelegate::setToolTipHidden(bool hidden) {
    if (toolTipHidden_ == hidden)
        return;
    toolTipHidden_ = hidden;
    refreshStatusIcon();
}

void AppDelegate::addPendingWriter(std::function<void()> write) {
    writers_.push_back(std::move(write));
}

void AppDelegate::writePending() {
    // The others first: what they save may change the settings.
    for (auto& w : writers_)
        w();
    c_.settings.flush();
    // The saves go to the disk on a thread of their own; the process may end right after this.
    c_.defaults.flush();
}

void AppDelegate::requestQuit() {
    if (quitting_)
        return;
    quitting_ = true;
    // Presence runs its callback once, at the latest after its own fallback time; the backstop
    // covers a presence that never answers, and finishing twice is harmless.
    bool later = parts_.quitting && parts_.quitting([this] { finishQuit(); });
    if (!later) {
        finishQuit();
        return;
    }
    c_.queue.after(quitBackstop, [this] { finishQuit(); });
}

void AppDelegate::finishQuit() {
    if (finished_)
        return;
    finished_ = true;
    writePending();
    if (c_.exit)
        c_.exit(0);
}

} // namespace px
