#include "app/onboarding/OnboardingGate.h"

#include "kit/api/AccountSession.h"
#include "kit/core/MainQueue.h"
#include "kit/model/Household.h"
#include "kit/onboarding/OnboardingService.h"
#include "platform/Defaults.h"

namespace px {

OnboardingGate::OnboardingGate(Context context) : c_(std::move(context)) {
    completed_ = storedCompletion();
    checking_ = !completed_ && c_.session.isSignedIn();
}

OnboardingGate::~OnboardingGate() = default;

void OnboardingGate::note(const std::string& line) {
    if (c_.note)
        c_.note(line);
}

bool OnboardingGate::storedCompletion() const {
    if (!c_.defaults.boolean(onboardedKey) || !c_.session.isSignedIn())
        return false;
    // The flag belongs to one account; after a sign-in with another it says nothing.
    auto owner = c_.defaults.string(onboardedAccountKey);
    return owner && c_.session.email() && *owner == *c_.session.email();
}

void OnboardingGate::storeCompletion() {
    c_.defaults.set(onboardedKey, true);
    if (auto& email = c_.session.email())
        c_.defaults.set(onboardedAccountKey, *email);
}

void OnboardingGate::lockDown() {
    // The pets leave through the flap, and nothing but the onboarding window stays open.
    if (c_.updateAway)
        c_.updateAway(true);
    if (c_.refreshIcon)
        c_.refreshIcon();
    if (c_.closePanel)
        c_.closePanel();
    if (c_.closeSettings)
        c_.closeSettings();
    changed.emit();
}

bool OnboardingGate::locked() const {
    return !(c_.session.isSignedIn() && (completed_ || checking_));
}

bool OnboardingGate::start() {
    started_ = true;
    // The sign-in may have come back since the gate was made.
    completed_ = storedCompletion();
    checking_ = !completed_ && c_.session.isSignedIn();
    if (checking_)
        c_.queue.post([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired())
                check();
        });
    if (!locked())
        return false;
    note(std::string("onboarding: locked (signed in ") + (c_.session.isSignedIn() ? "true" : "false") +
         ", local cats " + std::to_string(c_.catCount ? c_.catCount() : 0) + ")");
    if (c_.updateAway)
        c_.updateAway(false);
    c_.queue.after(showDelay, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired())
            show();
    });
    return true;
}

void OnboardingGate::check() {
    std::weak_ptr<bool> alive = alive_;
    auto epoch = c_.session.epoch();
    c_.api.status([this, alive, epoch](APIResult<OnboardingStatus> r) {
        if (alive.expired())
            return;
        // A sign-out or sign-in while the call ran wins.
        bool current = checking_ && c_.session.isSignedIn() && c_.session.epoch() == epoch;
        if (!r) {
            if (current)
                note("onboarding: status unknown (offline), staying open");
            return;
        }
        if (!current)
            return;
        checking_ = false;
        if (r->completed) {
            completed_ = true;
            storeCompletion();
            note("onboarding: already completed for this account");
            changed.emit();
            return;
        }
        note("onboarding: not completed yet, asking now");
        lockDown();
        show();
    });
}

void OnboardingGate::show() {
    if (!locked())
        return;
    if (!windowOpen_) {
        const bool signedIn = c_.session.isSignedIn();
        const bool tourSeen = c_.defaults.boolean(OnboardingModel::tourSeenKey);
        auto first = tourSeen || signedIn ? OnboardingModel::Step::signIn : OnboardingModel::Step::welcome;
        model_ = c_.makeModel(first);
        std::weak_ptr<bool> alive = alive_;
        model_->onFinish = [this, alive] {
            if (!alive.expired())
                finish();
        };
        c_.window.open(*model_);
        windowOpen_ = true;
        if (signedIn)
            model_->signedIn();
        if (model_ && c_.autoRun)
            c_.autoRun(*model_);
        if (model_ && c_.pressKeys)
            c_.pressKeys(*model_);
        changed.emit();
    }
    if (windowOpen_)
        c_.window.front();
}

void OnboardingGate::signedIn() {
    checking_ = false;
    // A completion stored for this very account unlocks at once; any other asks the service
    // through the open window's sign-in work.
    completed_ = storedCompletion();
    if (model_)
        model_->signedIn();
    if (c_.refreshIcon)
        c_.refreshIcon();
    changed.emit();
}

void OnboardingGate::accountRestored() {
    const bool wasLocked = locked();
    completed_ = storedCompletion();
    checking_ = !completed_ && c_.session.isSignedIn();
    // Before the launch has asked, the flags are only kept up to date: whoever asks locked()
    // before start() (the away state, the status icon) must see the account that came back.
    if (!started_)
        return;
    if (checking_)
        check();
    if (wasLocked && !locked()) {
        // The window opened on a lock that only the late keychain answer had made.
        closeWindow(false);
        model_.reset();
        if (c_.updateAway)
            c_.updateAway(false);
    }
    if (c_.refreshIcon)
        c_.refreshIcon();
    changed.emit();
}

void OnboardingGate::finish() {
    if (!model_)
        return;
    completed_ = true;
    checking_ = false;
    storeCompletion();
    c_.defaults.set(welcomedKey, true);
    closeWindow(true);
    // The finishing model is still used below; it goes once this turn is over.
    std::shared_ptr<OnboardingModel> finished(std::move(model_));
    c_.queue.post([finished] {});
    const auto h = finished->kinds().household();
    note(std::string("onboarding finished (household ") +
         (h ? std::string(household::toString(*h)) : std::string("-")) + ", second device " +
         (finished->secondDevice() ? "true" : "false") + ")");
    if (c_.applyPresence)
        c_.applyPresence();
    if (c_.updateAway)
        c_.updateAway(false);
    if (c_.refreshIcon)
        c_.refreshIcon();
    if (c_.welcomeArrivals)
        c_.welcomeArrivals();
    changed.emit();
    if (finished->secondDevice())
        return;
    const bool presenceFits = !c_.presenceAllowsIntro || c_.presenceAllowsIntro();
    const bool away = c_.isAway && c_.isAway();
    if (presenceFits && !away && c_.startIntro)
        c_.queue.after(introDelay, [start = c_.startIntro] { start(); });
}

void OnboardingGate::closeWindow(bool fading) {
    if (!windowOpen_)
        return;
    windowOpen_ = false;
    c_.window.close(fading);
}

void OnboardingGate::signedOut() {
    completed_ = false;
    checking_ = false;
    c_.defaults.remove(onboardedKey);
    c_.defaults.remove(onboardedAccountKey);
    if (c_.clearHiddenDogs)
        c_.clearHiddenDogs();
    closeWindow(false);
    if (model_) {
        // Work of the dropped model may still be on the way up the stack: it goes after this turn.
        std::shared_ptr<OnboardingModel> dropped(std::move(model_));
        c_.queue.post([dropped] {});
    }
    lockDown();
    if (leaving || c_.testSignOut)
        return;
    show();
}

} // namespace px
