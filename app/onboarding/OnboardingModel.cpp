/*
 * Drives the onboarding from the tour to its end and holds the lists and inputs its pages edit.
 * Service work goes through run(), which lets one job through at a time, keeps busy_ set until the
 * job calls its Finish and turns a failure into message_. The asynchronous callbacks hold a weak
 * reference to alive_, since an answer can come after the model is gone. The main chain is
 * signedInWork(), saveHousehold(), then moveIn(), moveDogs() and moveInDone(); advance() goes to
 * the next entry of steps() or calls onFinish.
 */
#include "app/onboarding/OnboardingModel.h"

#include "app/onboarding/OnboardingMacText.h"
#include "kit/api/AccountSession.h"
#include "kit/core/MainQueue.h"
#include "kit/core/Utf8.h"
#include "kit/model/CatPresets.h"
#include "kit/onboarding/OnboardingService.h"
#include "kit/sprites/Dogs.h"
#include "platform/Defaults.h"

#include <algorithm>

namespace px {

namespace {

// Spaces and tabs off both ends.
std::string trimSpaces(const std::string& s) {
    auto first = s.find_first_not_of(" \t");
    // Empty or all-blank input ends here; substr() would throw with npos as its start.
    if (first == std::string::npos)
        return {};
    auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// A pet's name as the user tells two apart: without the spaces around it, in any case.
std::string nameKey(const std::string& name) {
    // Folds ASCII letters only: " Nelo " and "nelo" both give "nelo", while "Ä" and "ä" stay
    // different.
    std::string key = trimSpaces(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return key;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i ? "," : "") + names[i];
    return out;
}

} // namespace

std::string_view OnboardingModel::toString(Step s) {
    switch (s) {
    case Step::welcome:
        return "welcome";
    case Step::signIn:
        return "signIn";
    case Step::household:
        return "household";
    case Step::pets:
        return "pets";
    case Step::autostart:
        return "autostart";
    case Step::done:
        return "done";
    }
    return "welcome";
}

const std::vector<OnboardingTour>& OnboardingModel::tourPages() {
    // Built on the first call and kept for the whole run, so callers may hold on to the reference.
    static const auto pages = onboardingTour::pages(false);
    return pages;
}

OnboardingModel::OnboardingModel(Context context, Step step, std::optional<bool> asksAutostart,
                                 std::optional<bool> hadPets)
    : c_(std::move(context)), step_(step) {
    // The login must exist before its signal is connected and before the last address is filled in
    // below.
    login_ = std::make_unique<LoginModel>(c_.session, c_.clock);
    loginChanged_ = login_->changed.connect([this] { emit(); });
    // An explicit answer wins over the hook, and a missing hook means the question is not asked.
    asksAutostart_ = asksAutostart ? *asksAutostart : (c_.shouldAskAutostart && c_.shouldAskAutostart());
    // Without an explicit value, pets count as had only when nobody is signed in and there are
    // cats here; dogs are not looked at.
    if (hadPets)
        hadPets_ = *hadPets;
    else
        hadPets_ = !c_.session.isSignedIn() && c_.cats && !c_.cats().empty();
    // After a forced sign-out the user signs in again, most likely as who they were.
    if (!c_.session.isSignedIn() && c_.lastEmail)
        if (auto email = c_.lastEmail())
            login_->setEmail(*email);
}

OnboardingModel::~OnboardingModel() = default;

bool OnboardingModel::signedInNow() const {
    return c_.session.isSignedIn();
}

void OnboardingModel::note(const std::string& line) {
    if (c_.note)
        c_.note(line);
}

// ---- state

void OnboardingModel::setStep(Step s) {
    // The direction comes from the positions in steps(), and a step missing from that list counts
    // as position 0. Staying on the same step counts as forward, which is what signedIn() does
    // when it sets signIn again.
    auto list = steps();
    auto position = [&](Step x) {
        auto it = std::find(list.begin(), list.end(), x);
        return it == list.end() ? std::ptrdiff_t(0) : it - list.begin();
    };
    forward_ = position(s) >= position(step_);
    step_ = s;
    emit();
    // The timer starts here, so each way of reaching the closing step through setStep() also
    // schedules its completion.
    if (step_ == Step::done)
        scheduleFinish();
}

void OnboardingModel::setTour(int t) {
    forward_ = t >= tour_;
    tour_ = t;
    emit();
}

void OnboardingModel::toggleKind(Species s) {
    // A message about the last attempt no longer fits once the answer changes.
    message_.reset();
    kinds_.toggle(s);
    emit();
}

void OnboardingModel::toggleSample(const std::string& key) {
    // An adopted sample lives in the account already; its card cannot be taken back here.
    if (adopted_.contains(key))
        return;
    choice_.toggle(key);
    emit();
}

void OnboardingModel::setAddingCat(bool on) {
    addingCat_ = on;
    emit();
}
void OnboardingModel::setAddingDog(bool on) {
    addingDog_ = on;
    emit();
}
void OnboardingModel::setNewName(std::string name) {
    newName_ = std::move(name);
    emit();
}
void OnboardingModel::setNewLook(int index) {
    newLook_ = index;
    emit();
}
void OnboardingModel::setNewDogName(std::string name) {
    newDogName_ = std::move(name);
    emit();
}
void OnboardingModel::setNewBreed(int index) {
    newBreed_ = index;
    emit();
}
void OnboardingModel::setKinds(HouseholdSpecies kinds) {
    kinds_ = std::move(kinds);
    emit();
}
void OnboardingModel::setSamples(std::vector<SamplePet> samples) {
    samples_ = std::move(samples);
    emit();
}
void OnboardingModel::setChoice(SampleChoice choice) {
    choice_ = std::move(choice);
    emit();
}
void OnboardingModel::setMessage(std::optional<std::string> message) {
    message_ = std::move(message);
    emit();
}

// ---- derived

std::vector<OnboardingModel::Step> OnboardingModel::steps() const {
    // The list changes as facts come in. secondDevice_ is set from the account's status, so before
    // that the household, pets and closing steps are included. On a second device only the tour,
    // the sign-in and perhaps autostart remain; without autostart, signIn is the last entry.
    std::vector<Step> out{Step::welcome, Step::signIn};
    if (!secondDevice_) {
        out.push_back(Step::household);
        out.push_back(Step::pets);
    }
    if (asksAutostart_)
        out.push_back(Step::autostart);
    if (!secondDevice_)
        out.push_back(Step::done);
    return out;
}

bool OnboardingModel::canContinue() const {
    if (busy_)
        return false;
    switch (step_) {
    case Step::welcome:
        return true;
    // The sign-in step has no manual "next": signedInWork() advances once the account's status is
    // known.
    case Step::signIn:
        return false;
    case Step::household:
        return !kinds_.isEmpty();
    case Step::pets:
        // After a failed move-in the retry always goes, whatever the lists say by now.
        return message_.has_value() || !petNames().empty();
    case Step::autostart:
        return autostart_.has_value();
    case Step::done:
        return false;
    }
    return false;
}

bool OnboardingModel::canGoBack() const {
    if (busy_)
        return false;
    switch (step_) {
    case Step::welcome:
        return tour_ > 0;
    // Once signed in there is no way back to the address or the tour, nor while the login is busy.
    case Step::signIn:
        return !c_.session.isSignedIn() && !login_->busy();
    case Step::pets:
        return true;
    default:
        return false;
    }
}

std::vector<OnboardingModel::Existing> OnboardingModel::existing() const {
    // The demo list replaces both real lists instead of adding to them.
    if (demoExisting)
        return *demoExisting;
    std::vector<Existing> out;
    if (c_.cats)
        for (auto& p : c_.cats())
            out.push_back({p, false});
    if (c_.dogs)
        for (auto& p : c_.dogs())
            out.push_back({p, true});
    return out;
}

bool OnboardingModel::sampleChosen(const std::string& key) const {
    // moveIn() empties the choice after adopting, so adopted_ is what keeps those cards marked.
    return choice_.chosen.contains(key) || adopted_.contains(key);
}

std::vector<std::string> OnboardingModel::petNames() const {
    std::vector<std::string> names;
    auto there = existing();
    std::set<std::string> ids;
    for (auto& e : there) {
        names.push_back(e.profile.name);
        ids.insert(e.profile.id);
    }
    // A sample whose key is already an id here was named in the loop above, so it is skipped to
    // avoid counting it twice.
    for (auto& s : samples_)
        if (sampleChosen(s.key) && !ids.contains(s.key))
            names.push_back(s.name);
    for (auto& c : ownCats_)
        names.push_back(c.name);
    for (auto& d : ownDogs_)
        names.push_back(d.name);
    return names;
}

std::vector<SamplePet> OnboardingModel::samples(std::string_view species) const {
    std::vector<SamplePet> out;
    for (auto& s : samples_)
        if (s.species == species)
            out.push_back(s);
    return out;
}

HouseholdSpecies OnboardingModel::speciesHere() const {
    std::set<Species> here;
    for (auto& e : existing())
        here.insert(e.dog ? Species::hund : Species::katze);
    // Without any pets to judge by, the preset answer is used instead of an empty one.
    return here.empty() ? HouseholdSpecies::preset() : HouseholdSpecies(here);
}

std::string OnboardingModel::existingNames() const {
    std::vector<std::string> names;
    for (auto& e : existing())
        names.push_back(e.profile.name);
    return joined(names);
}

// ---- navigation

void OnboardingModel::next() {
    if (!canContinue())
        return;
    switch (step_) {
    case Step::welcome: {
        // Written on each tour page, not just the last, so a tour broken off midway counts as seen
        // and the gate opens at the sign-in next time.
        c_.defaults.set(tourSeenKey, true);
        if (tour_ >= int(tourPages().size()) - 1) {
            setStep(Step::signIn);
            // With a session already there no code is needed, so the work after sign-in starts at
            // once.
            if (c_.session.isSignedIn())
                signedIn();
        } else {
            setTour(tour_ + 1);
        }
        break;
    }
    case Step::household:
        // The household is copied into the job, because kinds_ can still change before the queued
        // work runs.
        if (auto h = kinds_.household())
            run([this, h = *h](Finish finish) { saveHousehold(h, std::move(finish)); });
        break;
    case Step::pets:
        run([this](Finish finish) { moveIn(std::move(finish)); });
        break;
    default:
        break;
    }
}

void OnboardingModel::back() {
    if (!canGoBack())
        return;
    message_.reset();
    switch (step_) {
    case Step::pets:
        setStep(Step::household);
        break;
    case Step::signIn:
        if (login_->step() == LoginModel::Step::code) {
            login_->otherAddress();
        } else {
            // The sign-in's own message goes with the page.
            login_->otherAddress();
            // Set directly, as setTour() would emit while the step is still signIn. setStep() then
            // works out the backward direction and emits once for both changes.
            tour_ = int(tourPages().size()) - 1;
            setStep(Step::welcome);
        }
        break;
    case Step::welcome:
        setTour(tour_ - 1);
        break;
    default:
        emit();
        break;
    }
}

void OnboardingModel::skipTour() {
    c_.defaults.set(tourSeenKey, true);
    setStep(Step::signIn);
    if (c_.session.isSignedIn())
        signedIn();
}

// Returns whether the key was used. During the tour both arrows count as used even at its ends:
// left on the first page is stopped by canGoBack(), and right on the last page does not go on to
// the sign-in.
bool OnboardingModel::arrow(bool right) {
    if (step_ != Step::welcome)
        return false;
    if (!right)
        back();
    else if (tour_ < int(tourPages().size()) - 1)
        next();
    return true;
}

// Reads steps() afresh, since the status may have shortened it. On a second device without the
// autostart question signIn is the last entry, so this goes straight to onFinish without calling
// complete(): the account is completed already.
void OnboardingModel::advance() {
    auto list = steps();
    auto it = std::find(list.begin(), list.end(), step_);
    if (it != list.end() && it + 1 != list.end()) {
        setStep(*(it + 1));
        return;
    }
    if (onFinish)
        onFinish();
}

// ---- the busy wrapper

void OnboardingModel::run(Work work) {
    if (busy_)
        return; // dropped, not queued
    // Set before the work is posted, so a second click arriving before it starts is dropped as
    // well.
    busy_ = true;
    message_.reset();
    emit();
    std::weak_ptr<bool> alive = alive_;
    c_.queue.post([this, alive, work = std::move(work)] {
        if (alive.expired())
            return;
        // A job must call this on each of its ends, success included. A path that forgets it
        // leaves busy_ set, and then next(), back(), answerAutostart() and completeNow() are
        // blocked for the rest of the model's life.
        work([this, alive](std::optional<Failure> failure) {
            if (alive.expired())
                return;
            if (failure) {
                // An expired sign-in signs out here, and the sign-out may end this model.
                auto text = failure->api ? c_.session.handle(*failure->api) : failure->text;
                if (alive.expired())
                    return;
                message_ = text;
            }
            // Cleared after the message is set, so a single emit shows the page idle and the
            // failure together.
            busy_ = false;
            emit();
        });
    });
}

void OnboardingModel::scheduleFinish() {
    double delay = c_.reduceMotion && c_.reduceMotion() ? finishDelayReduced : finishDelay;
    std::weak_ptr<bool> alive = alive_;
    // Nothing cancels this timer, so it checks again when it fires: the model may be gone, on
    // another step or already completing.
    c_.queue.after(delay, [this, alive] {
        if (alive.expired() || step_ != Step::done || busy_)
            return;
        completeNow();
    });
}

// ---- the steps' work

void OnboardingModel::signedIn() {
    // Past the sign-in step a further call is ignored, so it cannot throw the user back from the
    // household or pets page. On the sign-in step itself it also serves as the retry after a
    // failure.
    if (step_ != Step::welcome && step_ != Step::signIn)
        return;
    setStep(Step::signIn);
    run([this](Finish finish) { signedInWork(std::move(finish)); });
}

// Syncs first, then gets the status, then refreshes presence and advances. The sync must come
// before the status is used, because speciesHere() and existingNames() read the pets it brings.
void OnboardingModel::signedInWork(Finish finish) {
    std::weak_ptr<bool> alive = alive_;
    auto afterStatus = [this, alive, finish](OnboardingStatus status) {
        if (alive.expired())
            return;
        // The user signed out while the calls ran: the job ends without a message and without
        // advancing.
        if (!c_.session.isSignedIn())
            return finish(std::nullopt);
        status_ = status;
        // Must be set before advance() runs below, since it decides which steps follow the
        // sign-in.
        secondDevice_ = status.completed;
        // An account without a household (a service that lost its data, say) asks again: the pets
        // that are here tell what the answer was.
        kinds_ = status.household ? HouseholdSpecies(status.household) : speciesHere();
        emit();
        auto rest = [this, alive, finish] {
            if (alive.expired())
                return;
            if (c_.welcomeArrivals)
                c_.welcomeArrivals();
            note(std::string("onboarding: signed in, completed ") + (secondDevice_ ? "true" : "false") +
                 ", pets " + existingNames());
            // finish() comes before advance(), so the next step is not entered while busy_ is
            // still set. Its emit may end the model, hence the second look at alive.
            finish(std::nullopt);
            if (!alive.expired())
                advance();
        };
        if (c_.refreshPresence)
            c_.refreshPresence(rest);
        else
            rest();
    };
    c_.sync([this, alive, finish, afterStatus](std::optional<std::string> syncError) {
        if (alive.expired())
            return;
        if (syncError)
            return finish(Failure{std::nullopt, *syncError});
        // A status the session already holds saves the call to the service.
        if (auto& known = c_.session.signInStatus())
            return afterStatus(*known);
        c_.api.status([alive, finish, afterStatus](APIResult<OnboardingStatus> r) {
            if (alive.expired())
                return;
            if (!r)
                return finish(Failure{r.error(), {}});
            afterStatus(*r);
        });
    });
}

void OnboardingModel::saveHousehold(Household household, Finish finish) {
    std::weak_ptr<bool> alive = alive_;
    // Two calls in a row: the answer is stored first, then the samples for it are fetched. If
    // either fails the step stays on household, and pressing next again repeats both.
    c_.api.setHousehold(household, [this, alive, household, finish](APIResult<OnboardingStatus> r) {
        if (alive.expired())
            return;
        if (!r)
            return finish(Failure{r.error(), {}});
        status_ = *r;
        std::set<std::string> owned;
        // A pet here by the sample's name is that sample, brought back after a reset under an id of
        // its own, or one the user named alike: a second one of that name is not offered.
        std::set<std::pair<bool, std::string>> named;
        for (auto& e : existing()) {
            owned.insert(e.profile.id);
            named.insert({e.dog, nameKey(e.profile.name)});
        }
        c_.pets.samples(household,
                        [this, alive, household, owned, named, finish](APIResult<std::vector<SamplePet>> s) {
                            if (alive.expired())
                                return;
                            if (!s)
                                return finish(Failure{s.error(), {}});
                            // Rebuilt from nothing, because the user can go back from the pets
                            // page and choose another household.
                            samples_.clear();
                            // An adopted sample lives here under an id of its own by now, or
                            // will after the next sync: it is owned too.
                            for (auto& sample : *s)
                                if (!owned.contains(sample.key) && !adopted_.contains(sample.key) &&
                                    !named.contains({sample.species == "hund", nameKey(sample.name)}))
                                    samples_.push_back(sample);
                            choice_.offer(samples_);
                            // Someone who adds a dog, goes back and switches to cats only would
                            // otherwise keep that dog in ownDogs_, and moveIn() would still add it
                            // to the account.
                            if (household == Household::cats) {
                                ownDogs_.clear();
                                addingDog_ = false;
                            } else if (household == Household::dogs) {
                                ownCats_.clear();
                                addingCat_ = false;
                            }
                            finish(std::nullopt);
                            if (!alive.expired())
                                setStep(Step::pets);
                        });
    });
}

// Adopts the chosen samples, stores the own cats, syncs and then adds the own dogs. Each stage
// takes its pets off the list once it is through, so a retry after a failure goes on from there:
// with the samples adopted and the sync failed, keys is empty and the next run starts at
// storeAndSync().
void OnboardingModel::moveIn(Finish finish) {
    std::weak_ptr<bool> alive = alive_;
    std::vector<std::string> keys;
    for (auto& s : samples_)
        if (choice_.chosen.contains(s.key) && !adopted_.contains(s.key))
            keys.push_back(s.key);
    auto storeAndSync = [this, alive, finish] {
        if (alive.expired())
            return;
        if (!ownCats_.empty()) {
            // setCats() is given the whole list, so the new cats are appended to the ones already
            // here.
            auto cats = c_.cats ? c_.cats() : std::vector<CatProfile>{};
            cats.insert(cats.end(), ownCats_.begin(), ownCats_.end());
            if (c_.setCats)
                c_.setCats(std::move(cats));
            // Emptied before the sync and not after it: if the sync fails the cats are in the
            // local list already, and a retry would append them a second time.
            ownCats_.clear();
            emit();
        }
        c_.sync([this, alive, finish](std::optional<std::string> syncError) {
            if (alive.expired())
                return;
            if (syncError)
                return finish(Failure{std::nullopt, *syncError});
            // Only after a good sync: until then the samples stand in for adopted pets that may
            // not be here yet.
            dropArrivedSamples();
            moveDogs(finish);
        });
    };
    if (keys.empty())
        return storeAndSync();
    c_.pets.adopt(keys, [this, alive, keys, finish, storeAndSync](APIResult<void> r) {
        if (alive.expired())
            return;
        if (!r)
            return finish(Failure{r.error(), {}});
        // Both sets change before the single emit, so sampleChosen() stays true for these cards
        // throughout.
        adopted_.insert(keys.begin(), keys.end());
        choice_.chosen.clear();
        emit();
        storeAndSync();
    });
}

// Adds one dog per round and calls itself for the next. With two dogs that means add, sync, drop,
// add, sync, drop, and then moveInDone() on the empty list. A failed add stops the chain and
// leaves that dog and those behind it for the retry.
void OnboardingModel::moveDogs(Finish finish) {
    std::weak_ptr<bool> alive = alive_;
    if (ownDogs_.empty())
        return moveInDone(finish);
    // The page may change the list meanwhile: always the current first dog.
    auto dog = ownDogs_.front();
    // Finds the dog by id and not by position, as the list may have changed while the calls ran;
    // one that is already gone is no error.
    auto dropFirst = [this, id = dog.id] {
        auto it = std::find_if(ownDogs_.begin(), ownDogs_.end(), [&](const OwnDog& d) { return d.id == id; });
        if (it != ownDogs_.end())
            ownDogs_.erase(it);
        emit();
    };
    auto breed = Dogs::breed(dog.breed);
    // A breed key that is not known can never be added. The dog is dropped so the rest can go on,
    // instead of blocking each retry.
    if (!breed) {
        dropFirst();
        return moveDogs(finish);
    }
    c_.pets.addDog(dog.name, *breed, [this, alive, finish, dropFirst](APIResult<void> r) {
        if (alive.expired())
            return;
        if (!r)
            return finish(Failure{r.error(), {}});
        // The result of this sync is ignored on purpose: the dog has been added by now, and
        // stopping here would leave it in ownDogs_ for a retry to add again.
        c_.sync([this, alive, finish, dropFirst](std::optional<std::string>) {
            if (alive.expired())
                return;
            dropFirst();
            moveDogs(finish);
        });
    });
}

void OnboardingModel::moveInDone(Finish finish) {
    std::weak_ptr<bool> alive = alive_;
    auto rest = [this, alive, finish] {
        if (alive.expired())
            return;
        // Runs once more after the dogs and the presence refresh, so no sample is left beside the
        // pet it became.
        dropArrivedSamples();
        note("onboarding: pets " + existingNames());
        finish(std::nullopt);
        if (!alive.expired())
            advance();
    };
    if (c_.refreshPresence)
        c_.refreshPresence(rest);
    else
        rest();
}

void OnboardingModel::dropArrivedSamples() {
    // The service gives an adopted sample an id of its own, so the key alone rarely finds it among
    // the pets here; after a good sync every adopted sample is among them.
    std::set<std::string> ids;
    for (auto& e : existing())
        ids.insert(e.profile.id);
    std::erase_if(samples_,
                  [&](const SamplePet& s) { return ids.contains(s.key) || adopted_.contains(s.key); });
    emit();
}

void OnboardingModel::complete(Finish finish) {
    std::weak_ptr<bool> alive = alive_;
    c_.api.complete([this, alive, finish](APIResult<OnboardingStatus> r) {
        if (alive.expired())
            return;
        if (!r)
            return finish(Failure{r.error(), {}});
        status_ = *r;
        // busy_ is cleared first; onFinish may then end the model, so nothing may touch it
        // afterwards.
        finish(std::nullopt);
        if (!alive.expired() && onFinish)
            onFinish();
    });
}

void OnboardingModel::completeNow() {
    // Both the timer and the retry button lead here; whichever comes second while a completion
    // runs is dropped.
    if (busy_)
        return;
    run([this](Finish finish) { complete(std::move(finish)); });
}

// ---- the pets page's editing

void OnboardingModel::addOwnCat() {
    auto name = trimSpaces(newName_);
    if (name.empty())
        return;
    // makeNew() is given the cats already here, the sample cats on offer and the own cats added
    // before, so the new one is made with all of them in view.
    std::vector<CatProfile> known = c_.cats ? c_.cats() : std::vector<CatProfile>{};
    for (auto& s : samples_)
        if (s.cat)
            known.push_back(*s.cat);
    known.insert(known.end(), ownCats_.begin(), ownCats_.end());
    auto cat = CatProfile::makeNew(known);
    // Trimmed first and cut second, so blanks in front do not use up the limit.
    cat.name = firstCharacters(name, nameLimit);
    auto& presets = CatPresets::all();
    // An index outside the presets is no error: the cat keeps the look makeNew() gave it.
    if (newLook_ >= 0 && newLook_ < int(presets.size()))
        cat.appearance = presets[std::size_t(newLook_)].look;
    ownCats_.push_back(std::move(cat));
    newName_.clear();
    addingCat_ = false;
    emit();
}

void OnboardingModel::addOwnDog() {
    auto name = trimSpaces(newDogName_);
    if (name.empty())
        return;
    auto& breeds = Dogs::breeds();
    // Unlike a cat's look, a breed is required: without a valid index nothing is added, and the
    // typed name stays in the field.
    if (newBreed_ < 0 || newBreed_ >= int(breeds.size()))
        return;
    // Without the newId hook the uncut name serves as the id.
    ownDogs_.push_back(
        {c_.newId ? c_.newId() : name, firstCharacters(name, nameLimit), breeds[std::size_t(newBreed_)].key});
    newDogName_.clear();
    addingDog_ = false;
    emit();
}

void OnboardingModel::removeOwnCat(const std::string& id) {
    std::erase_if(ownCats_, [&](const CatProfile& c) { return c.id == id; });
    emit();
}

void OnboardingModel::removeOwnDog(const std::string& id) {
    std::erase_if(ownDogs_, [&](const OwnDog& d) { return d.id == id; });
    emit();
}

void OnboardingModel::answerAutostart(bool on) {
    if (busy_)
        return;
    // A "no" is passed on as well, so a launch at login set earlier is switched off. Without the
    // hook the empty Result counts as success.
    auto r = c_.setLaunchAtLogin ? c_.setLaunchAtLogin(on) : Result<void>{};
    // On failure the step stays and autostart_ keeps its old value, so the user can answer again.
    if (!r) {
        autostartError_ = OnboardingMacText::autostartFailed(r.error().describe());
        emit();
        return;
    }
    autostart_ = on;
    autostartError_.reset();
    // A dry run leaves no trace that the question was asked.
    if (!c_.dryRun)
        c_.defaults.set("Purrmanorix.autostartAsked", true);
    emit();
    advance();
}

} // namespace px
