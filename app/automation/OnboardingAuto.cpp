/*
 * Walks an onboarding model through its pages without a user: tour, sign-in with a code the server
 * hands out, household, pets, autostart and finish, then a sign-out if one is asked for. run()
 * starts the walk at most once per gate, and it goes on as a coroutine that alternates model calls
 * with pauses and limited waits on the main queue. The model can vanish during any of these, so it
 * is reached through AutoModel, which keeps the last step and message. A walk that cannot go on
 * notes the reason and ends there.
 */
#include "app/automation/OnboardingAuto.h"

#include "app/automation/Script.h"
#include "app/onboarding/OnboardingGate.h"
#include "app/onboarding/OnboardingModel.h"
#include "kit/api/AccountSession.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "kit/core/TextPieces.h"
#include "kit/sprites/Dogs.h"

#include <memory>
#include <set>
#include <vector>

namespace px {

namespace {

std::string autoJoined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty())
            out += ',';
        out += item;
    }
    return out;
}

// The model the walk-through was given. The gate drops it when its window goes (or a sign-out
// closes it); from then on it is not touched, and what was last read of it stands for it.
class AutoModel {
  public:
    // Reads at once, so that step and message hold real values even if the model goes before the
    // next access.
    explicit AutoModel(OnboardingModel& model) : model_(&model), alive_(model.lifetime()) { read(); }

    // Refreshes the kept copies, then gives the pointer, or null once the model is gone. The
    // pointer is good only up to the next co_await, since the gate may drop the model meanwhile;
    // ask again after every pause.
    OnboardingModel* live() {
        if (alive_.expired())
            return nullptr;
        read();
        return model_;
    }
    OnboardingModel::Step step() {
        // Called only for its refresh. Once the model is gone, the step last read is returned for
        // good, so a loop or wait on the step alone cannot notice that.
        live();
        return step_;
    }
    std::string message() {
        live();
        return message_;
    }

  private:
    void read() {
        step_ = model_->step();
        message_ = model_->message().value_or("-");
    }
    OnboardingModel* model_;
    std::weak_ptr<const bool> alive_;
    OnboardingModel::Step step_ = OnboardingModel::Step::welcome;
    std::string message_ = "-";
};

// Parts and settings are taken by value and live in the coroutine's frame, which is what the
// lambdas below refer to across the pauses.
script::Task autoWalk(OnboardingAuto::Parts p, OnboardingAuto::Settings env, std::shared_ptr<AutoModel> model) {
    using Step = OnboardingModel::Step;
    MainQueue& queue = p.queue;
    auto note = [&p](const std::string& line) { p.note("onboarding auto: " + line); };
    auto gateHasModel = [&p] { return p.gate.model() != nullptr; };
    // The wait text must end in an open "(step ", because the step, the message and the closing
    // bracket are added here.
    auto timeout = [&](const char* wait) {
        note(std::string(wait) + std::string(OnboardingModel::toString(model->step())) + ", message " +
             model->message() + ")");
    };
    // A page picture (taking its pause even without a folder).
    auto shot = [&](const std::string& name) {
        if (env.shots)
            p.picture(*env.shots, "auto-" + name + ".png");
    };
    // Waits as long as the condition holds. The result is true when it stopped holding in time and
    // false when the sleeps ran out.
    const auto wait = [&](std::function<bool()> holds) {
        return script::waitWhile(queue, std::move(holds), OnboardingAuto::waitInterval, OnboardingAuto::waitSleeps);
    };

    co_await script::pause(queue, OnboardingAuto::startPause);

    // The tour, a picture of each page before it is left.
    for (int n = 1; model->step() == Step::welcome; ++n) {
        co_await script::pause(queue, OnboardingAuto::shotPause);
        shot("1-tour-" + std::to_string(n));
        // The break is needed: with the model gone, step() would go on answering welcome and the
        // loop would never end.
        if (auto* m = model->live())
            m->next();
        else
            break;
    }

    if (!p.session.isSignedIn()) {
        if (!env.email) {
            note("not signed in and no PX_TEST_EMAIL");
            co_return;
        }
        if (auto* m = model->live())
            m->login().setEmail(*env.email);
        co_await script::pause(queue, OnboardingAuto::shotPause);
        shot("2-anmelden");
        using CodeAnswer = APIResult<std::optional<std::string>>;
        AccountSession& session = p.session;
        const std::string email = *env.email;
        // Awaiters with members of their own are named: g++ 12 destroys such temporaries of a
        // co_await twice.
        auto request = script::answer<CodeAnswer>(
            [&session, email](std::function<void(CodeAnswer)> done) { session.requestCode(email, done); });
        CodeAnswer code = co_await request;
        // Covers a failed request, an answer without a code and an empty code alike.
        if (!code || !*code || (*code)->empty()) {
            note("the server did not hand out a code (only a local test server does)");
            co_return;
        }
        // The code was requested from the session directly, not through the login page, so the
        // page has to be moved to its code step by hand.
        if (auto* m = model->live())
            m->login().setStep(LoginModel::Step::code);
        co_await script::pause(queue, OnboardingAuto::codePagePause);
        // As a user pastes it from the mail: the code field is expected to pick the digits out and
        // send them by itself.
        const std::string& digits = **code;
        // Splits the code to put a space in it: "123456" is pasted as "Dein Code: 123 456". The
        // minimum keeps substr within range for a code shorter than three characters.
        const std::size_t half = std::min<std::size_t>(3, digits.size());
        if (auto* m = model->live())
            m->login().setCode("Dein Code: " + digits.substr(0, half) + " " + digits.substr(half));
        co_await script::pause(queue, OnboardingAuto::shotPause);
        shot("2-anmelden-code");
        co_await script::pause(queue, OnboardingAuto::signInPause);
        auto* m = model->live();
        // A busy login counts as success too, since the sign-in is then already under way.
        // Otherwise the result is noted and verify() sends the code, so the rest of the walk can
        // still run.
        if (p.session.isSignedIn() || (m && m->login().busy())) {
            note("code pasted with spaces, signed in by itself");
        } else {
            note("code pasted with spaces, NOT signed in by itself (field " + (m ? m->login().code() : "") + ")");
            if (m)
                m->login().verify();
        }
    }

    // Also ends when the gate has dropped its model. The page blocks below are then skipped, the
    // finish wait ends at once and the walk notes "done".
    auto signInWait = wait([&] {
        const auto s = model->step();
        return gateHasModel() && (s == Step::welcome || s == Step::signIn);
    });
    const bool signedIn = co_await signInWait;
    if (!signedIn) {
        timeout("timeout waiting for sign-in and pets (step ");
        co_return;
    }

    // Skipped when the model is already past this page, for instance at autostart or done.
    if (gateHasModel() && model->step() == Step::household) {
        const std::string h = env.household.value_or("both");
        // An unset or unknown value means both kinds. "none" is handled separately and selects an
        // empty set.
        auto kinds = HouseholdSpecies(household::fromString(h).value_or(Household::both));
        if (h == "none")
            kinds = HouseholdSpecies(std::set<Species>{});
        if (auto* m = model->live())
            m->setKinds(kinds);
        co_await script::pause(queue, OnboardingAuto::shotPause);
        shot("3-haushalt");
        if (auto* m = model->live())
            m->next();
        auto samplesWait = wait([&] { return model->step() != Step::pets; });
        const bool offered = co_await samplesWait;
        if (!offered) {
            timeout("timeout waiting for samples (step ");
            co_return;
        }
        if (auto* m = model->live()) {
            std::vector<std::string> keys, names;
            for (const auto& s : m->samples())
                keys.push_back(s.key);
            for (const auto& e : m->existing())
                names.push_back(e.profile.name);
            note("samples " + autoJoined(keys) + ", already there " + autoJoined(names));
            // Only keys that belong to an offered sample are taken; others are dropped silently. A
            // value without a match therefore clears the choice, while an unset one leaves the
            // model's choice as it is.
            if (env.pets) {
                std::set<std::string> chosen;
                for (const auto& piece : nonEmptyPieces(*env.pets, ','))
                    for (const auto& s : m->samples())
                        if (s.key == piece)
                            chosen.insert(std::string(piece));
                auto choice = m->choice();
                choice.chosen = std::move(chosen);
                m->setChoice(std::move(choice));
            }
            if (env.ownCat) {
                // addOwnCat() takes no arguments, so name and look must be set before it.
                m->setNewName(*env.ownCat);
                m->setNewLook(1);
                m->addOwnCat();
            }
            // A value without a name in it adds no dog.
            if (env.ownDog) {
                // The form is name:breed. The first piece is the name and the last one is looked
                // up as the breed key; without a match the breed stays at index 0. A lone "Rex" is
                // both pieces at once, so it names the dog and normally finds no breed.
                const auto pieces = nonEmptyPieces(*env.ownDog, ':');
                if (!pieces.empty()) {
                    int breed = 0;
                    const auto& breeds = Dogs::breeds();
                    for (std::size_t i = 0; i < breeds.size(); ++i)
                        if (breeds[i].key == pieces.back()) {
                            breed = int(i);
                            break;
                        }
                    m->setNewDogName(std::string(pieces.front()));
                    m->setNewBreed(breed);
                    m->addOwnDog();
                }
            }
        }
        co_await script::pause(queue, OnboardingAuto::shotPause);
        shot("4-tiere");
        if (auto* m = model->live())
            m->next();
        // Leaving the pets page is taken as the sign that the pets have moved in.
        auto movingWait = wait([&] { return model->step() == Step::pets; });
        const bool movedIn = co_await movingWait;
        if (!movedIn) {
            timeout("timeout waiting for pets moving in (step ");
            co_return;
        }
    }

    if (gateHasModel()) {
        if (model->step() == Step::autostart) {
            co_await script::pause(queue, OnboardingAuto::shotPause);
            shot("5-autostart");
            if (auto* m = model->live())
                m->answerAutostart(false);
            // Checked again because the answer may have changed the step or closed the gate's
            // model. The branch further down handles a walk that reaches done without the
            // autostart page.
            if (gateHasModel() && model->step() == Step::done) {
                co_await script::pause(queue, OnboardingAuto::shotPause);
                shot("6-fertig");
                if (auto* m = model->live())
                    m->next();
            }
        } else if (model->step() == Step::done) {
            co_await script::pause(queue, OnboardingAuto::shotPause);
            shot("6-fertig");
            if (auto* m = model->live())
                m->next();
        }
    }

    // The onboarding counts as finished when the gate no longer has a model.
    auto finishWait = wait(gateHasModel);
    const bool finished = co_await finishWait;
    if (!finished) {
        timeout("timeout waiting for finish (step ");
        co_return;
    }
    note("done");

    // Comes after "done" has been noted, and only if a delay was given.
    if (env.signOut) {
        co_await script::pause(queue, *env.signOut);
        note("signing out");
        p.session.signOut(false);
    }
}

} // namespace

OnboardingAuto::Settings OnboardingAuto::Settings::from(const Environment& environment) {
    Settings s;
    if (auto v = environment.value("PX_TEST_ONBOARDING_AUTO_SHOTS"))
        s.shots = std::filesystem::path(*v);
    s.email = environment.value("PX_TEST_EMAIL");
    s.household = environment.value("PX_TEST_HOUSEHOLD");
    s.pets = environment.value("PX_TEST_PETS");
    s.ownCat = environment.value("PX_TEST_OWN_CAT");
    s.ownDog = environment.value("PX_TEST_OWN_DOG");
    // A negative number signs out at once; one that is not finite counts as none.
    s.signOut = environment.number("PX_TEST_SIGNOUT");
    return s;
}

// The flag sits on the gate, so a later model of the same gate starts no second walk. Without the
// variable the flag stays untouched. It is set before parts is moved into the coroutine.
void OnboardingAuto::run(Parts parts, const Environment& environment, OnboardingModel& model) {
    if (!environment.isSet(variable) || parts.gate.autoRan)
        return;
    parts.gate.autoRan = true;
    autoWalk(std::move(parts), Settings::from(environment), std::make_shared<AutoModel>(model));
}

} // namespace px
