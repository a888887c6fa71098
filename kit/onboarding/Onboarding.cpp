/*
 * Runs the onboarding steps as a small state machine that is saved on the device and follows the
 * account's state. User actions check the current step first, then either ask the service or,
 * without one, build the resulting status themselves. Both ways end in apply(), which updates the
 * fields, saves the record and picks the next step. Listeners hear of each change through
 * `changed`, which is emitted after the fields are set.
 */
#include "kit/onboarding/Onboarding.h"

#include "kit/api/AccountSession.h"
#include "kit/onboarding/OnboardingService.h"

namespace px {

nlohmann::json Onboarding::Stored::toJSON() const {
    nlohmann::json j = {{"introSeen", introSeen}, {"done", done}};
    if (household)
        j["household"] = std::string(household::toString(*household));
    return j;
}

std::optional<Onboarding::Stored> Onboarding::Stored::fromJSON(const nlohmann::json& j) {
    if (!j.is_object())
        return std::nullopt;
    auto seen = j.find("introSeen");
    auto done = j.find("done");
    if (seen == j.end() || !seen->is_boolean() || done == j.end() || !done->is_boolean())
        return std::nullopt;
    Stored s;
    s.introSeen = seen->get<bool>();
    s.done = done->get<bool>();
    // A missing or null household is valid and means none was chosen yet. A wrong type or an
    // unknown word rejects the whole record, and the constructor then keeps the default progress.
    if (auto h = j.find("household"); h != j.end() && !h->is_null()) {
        if (!h->is_string())
            return std::nullopt;
        auto value = household::fromString(h->get<std::string>());
        if (!value)
            return std::nullopt;
        s.household = value;
    }
    return s;
}

std::string_view Onboarding::toString(Step s) {
    switch (s) {
    case Step::intro:
        return "intro";
    case Step::signIn:
        return "signIn";
    case Step::household:
        return "household";
    case Step::pets:
        return "pets";
    case Step::done:
        return "done";
    }
    return "intro";
}

Onboarding::Onboarding(AccountSession& session, OnboardingService* service, Storage storage, std::string key)
    : session_(session), service_(service), storage_(std::move(storage)), key_(std::move(key)) {
    if (storage_.read) {
        if (auto bytes = storage_.read(key_))
            if (auto s = Stored::fromJSON(*bytes))
                stored_ = *s;
    }
    household_ = stored_.household;
    // The session outranks the record: without a sign-in even a finished record leads to the
    // sign-in or the introduction. A signed-in user with a saved household but no completion
    // resumes at the pets.
    if (!session_.isSignedIn())
        step_ = stored_.introSeen ? Step::signIn : Step::intro;
    else if (stored_.done)
        step_ = Step::done;
    else
        step_ = stored_.household ? Step::pets : Step::household;
}

Onboarding::~Onboarding() = default;

void Onboarding::save() {
    if (storage_.write)
        storage_.write(key_, stored_.toJSON());
}

void Onboarding::apply(const OnboardingStatus& status) {
    household_ = status.household;
    stored_.household = status.household;
    stored_.done = status.completed;
    save();
    // Completion wins over the household, so a completed account without one still lands on done.
    // The status replaces the saved progress entirely: an unset household clears the stored one.
    step_ = status.completed ? Step::done : status.household ? Step::pets : Step::household;
    changed.emit();
}

void Onboarding::start() {
    if (step_ != Step::intro)
        return;
    stored_.introSeen = true;
    save();
    step_ = Step::signIn;
    changed.emit();
}

void Onboarding::backToIntro() {
    if (step_ != Step::signIn || session_.isSignedIn())
        return;
    step_ = Step::intro;
    changed.emit();
}

void Onboarding::signedIn() {
    stored_.introSeen = true;
    save();
    // A status delivered with the sign-in moves the flow on at once, and a completed one needs no
    // further request. Otherwise the step is guessed from the saved household and refresh()
    // fetches the account's state.
    if (auto& status = session_.signInStatus()) {
        apply(*status);
        if (status->completed)
            return;
    } else if (step_ == Step::intro || step_ == Step::signIn) {
        step_ = stored_.household ? Step::pets : Step::household;
        changed.emit();
    }
    refresh();
}

void Onboarding::ask(const std::function<void(std::function<void(APIResult<OnboardingStatus>)>)>& call) {
    busy_ = true;
    message_.reset();
    changed.emit();
    // The callback can run after this object is gone. The weak pointer expires together with
    // alive_, so the check has to come before any member is touched.
    std::weak_ptr<bool> alive = alive_;
    call([this, alive](APIResult<OnboardingStatus> r) {
        if (alive.expired())
            return;
        if (r) {
            // A state that arrives after the user signed out belongs to nobody here.
            if (session_.isSignedIn())
                apply(*r);
        } else {
            auto text = session_.handle(r.error());
            // Checked again because handling the error may have led to the destruction of this
            // object.
            if (alive.expired())
                return;
            // An error that ended the session leaves no message behind for the signed-out screen.
            if (session_.isSignedIn())
                message_ = text;
        }
        busy_ = false;
        changed.emit();
    });
}

void Onboarding::refresh() {
    if (!session_.isSignedIn() || !service_)
        return;
    ask([this](auto done) { service_->status(std::move(done)); });
}

void Onboarding::choose(const HouseholdSpecies& species) {
    if (auto h = species.household())
        choose(*h);
}

void Onboarding::choose(Household household) {
    // Also accepted on the pets step, so a choice can be corrected without going through
    // changeHousehold() first.
    if (!session_.isSignedIn() || (step_ != Step::household && step_ != Step::pets))
        return;
    if (!service_)
        return apply(OnboardingStatus{household, false});
    ask([this, household](auto done) { service_->setHousehold(household, std::move(done)); });
}

void Onboarding::changeHousehold() {
    if (step_ != Step::pets)
        return;
    step_ = Step::household;
    changed.emit();
}

void Onboarding::finish() {
    if (!session_.isSignedIn() || step_ != Step::pets || !household_)
        return;
    if (!service_)
        return apply(OnboardingStatus{household_, true});
    ask([this](auto done) { service_->complete(std::move(done)); });
}

void Onboarding::signedOut() {
    // introSeen stays set, so the next user of the device starts at the sign-in. The account's own
    // progress is dropped.
    stored_.done = false;
    stored_.household.reset();
    save();
    household_.reset();
    message_.reset();
    step_ = stored_.introSeen ? Step::signIn : Step::intro;
    changed.emit();
}

void Onboarding::reset() {
    // Unlike signing out, this forgets the introduction too.
    stored_ = Stored{};
    save();
    household_.reset();
    message_.reset();
    step_ = session_.isSignedIn() ? Step::household : Step::intro;
    changed.emit();
}

} // namespace px
