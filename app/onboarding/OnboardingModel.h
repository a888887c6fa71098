#pragma once
#include "app/account/LoginModel.h"
#include "app/onboarding/OnboardingPets.h"
#include "kit/core/Error.h"
#include "kit/core/Signal.h"
#include "kit/model/CatProfile.h"
#include "kit/model/HouseholdSpecies.h"
#include "kit/model/SampleChoice.h"
#include "kit/model/SamplePet.h"
#include "kit/onboarding/OnboardingStatus.h"
#include "kit/onboarding/OnboardingText.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace px {

class AccountSession;
class Defaults;
class MainQueue;
class OnboardingService;
class WallClock;

// The step machine behind the onboarding window: welcome tour, sign-in, household, pets, launch
// at login and the closing page. The window and its pages read it and call its operations; every
// piece of network work goes through one busy wrapper. Main thread only.
class OnboardingModel {
  public:
    enum class Step { welcome, signIn, household, pets, autostart, done };
    static std::string_view toString(Step s);

    struct OwnDog {
        std::string id; // a UUID
        std::string name;
        std::string breed; // a built-in breed's key
        bool operator==(const OwnDog&) const = default;
    };
    struct Existing {
        CatProfile profile;
        bool dog = false;
        bool operator==(const Existing&) const = default;
    };

    // What the model works with; the program fills it from its shared parts, a test from fakes.
    struct Context {
        Context(MainQueue& queue, Defaults& defaults, AccountSession& session, const WallClock& clock,
                OnboardingService& api, OnboardingPets& pets)
            : queue(queue), defaults(defaults), session(session), clock(clock), api(api), pets(pets) {}
        MainQueue& queue;
        Defaults& defaults;
        AccountSession& session;
        const WallClock& clock;
        OnboardingService& api;
        OnboardingPets& pets;
        // One run of the pet sync; reports the sync's last error (none after a good run).
        std::function<void(std::function<void(std::optional<std::string>)>)> sync;
        // Presence asks the service where the pets are; runs the callback when it answered.
        std::function<void(std::function<void()>)> refreshPresence;
        // For two minutes pets that are elsewhere are called over as arrivals.
        std::function<void()> welcomeArrivals;
        std::function<std::vector<CatProfile>()> cats;
        std::function<void(std::vector<CatProfile>)> setCats;
        std::function<std::vector<CatProfile>()> dogs;
        std::function<Result<void>(bool)> setLaunchAtLogin;
        std::function<bool()> shouldAskAutostart;
        bool dryRun = false;
        std::function<bool()> reduceMotion;
        std::function<void(std::string_view)> note;
        std::function<std::string()> newId;
        // The address of the account a forced sign-out ended, for the e-mail field.
        std::function<std::optional<std::string>()> lastEmail;
    };

    static constexpr const char* tourSeenKey = "Purrmanorix.onboarding.tourSeen";
    static constexpr double finishDelay = 3.2;
    static constexpr double finishDelayReduced = 1.0;
    static constexpr std::size_t nameLimit = 24;

    OnboardingModel(Context context, Step step, std::optional<bool> asksAutostart = std::nullopt,
                    std::optional<bool> hadPets = std::nullopt);
    ~OnboardingModel();
    OnboardingModel(const OnboardingModel&) = delete;
    OnboardingModel& operator=(const OnboardingModel&) = delete;

    static const std::vector<OnboardingTour>& tourPages();

    // ---- state
    Step step() const { return step_; }
    void setStep(Step s);
    bool forward() const { return forward_; }
    int tour() const { return tour_; }
    void setTour(int t);
    const std::optional<OnboardingStatus>& status() const { return status_; }
    const HouseholdSpecies& kinds() const { return kinds_; }
    const std::vector<SamplePet>& samples() const { return samples_; }
    const SampleChoice& choice() const { return choice_; }
    const std::vector<CatProfile>& ownCats() const { return ownCats_; }
    const std::vector<OwnDog>& ownDogs() const { return ownDogs_; }
    bool addingCat() const { return addingCat_; }
    bool addingDog() const { return addingDog_; }
    const std::string& newName() const { return newName_; }
    int newLook() const { return newLook_; }
    const std::string& newDogName() const { return newDogName_; }
    int newBreed() const { return newBreed_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& message() const { return message_; }
    const std::optional<bool>& autostart() const { return autostart_; }
    const std::optional<std::string>& autostartError() const { return autostartError_; }
    LoginModel& login() { return *login_; }
    const LoginModel& login() const { return *login_; }
    bool hadPets() const { return hadPets_; }
    bool asksAutostart() const { return asksAutostart_; }
    bool secondDevice() const { return secondDevice_; }
    bool signedInNow() const;
    // Expires when the model goes: the test scripts that outlive a window hold this, not the model.
    std::weak_ptr<const bool> lifetime() const { return alive_; }

    std::function<void()> onFinish;
    // Replaces the user's real pets in `existing` (window pictures of the test runs).
    std::optional<std::vector<Existing>> demoExisting;

    // ---- what the pages write
    void toggleKind(Species s); // clears the message too
    void toggleSample(const std::string& key);
    void setAddingCat(bool on);
    void setAddingDog(bool on);
    void setNewName(std::string name);
    void setNewLook(int index);
    void setNewDogName(std::string name);
    void setNewBreed(int index);
    // For the window pictures of the test runs.
    void setKinds(HouseholdSpecies kinds);
    void setSamples(std::vector<SamplePet> samples);
    void setChoice(SampleChoice choice);
    void setMessage(std::optional<std::string> message);

    // ---- derived
    std::vector<Step> steps() const;
    bool canContinue() const;
    bool canGoBack() const;
    std::vector<Existing> existing() const;
    std::vector<std::string> petNames() const;
    std::vector<SamplePet> samples(std::string_view species) const;
    // Whether the sample card shows as chosen: picked now, or adopted by an earlier try.
    bool sampleChosen(const std::string& key) const;

    // ---- operations
    void next();
    void back();
    void skipTour();
    void signedIn();
    void addOwnCat();
    void addOwnDog();
    void removeOwnCat(const std::string& id);
    void removeOwnDog(const std::string& id);
    void answerAutostart(bool on);
    void completeNow();
    // The arrow keys on the welcome tour (left 123, right 124 as the window passes them); true when
    // the key was taken.
    bool arrow(bool right);

    // After every change of an observed field.
    Signal<> changed;

  private:
    // What a failed piece of work reports: a service error (its text comes from the session, which
    // also ends an expired sign-in) or a text of its own.
    struct Failure {
        std::optional<APIError> api;
        std::string text;
    };
    using Finish = std::function<void(std::optional<Failure>)>;
    using Work = std::function<void(Finish)>;

    void run(Work work);
    void advance();
    void scheduleFinish();
    void emit() { changed.emit(); }
    void note(const std::string& line);
    std::string existingNames() const;
    // The species of the pets here: what a household the account no longer knows was.
    HouseholdSpecies speciesHere() const;

    void signedInWork(Finish finish);
    void saveHousehold(Household household, Finish finish);
    void moveIn(Finish finish);
    void moveDogs(Finish finish);
    void moveInDone(Finish finish);
    // Takes the samples that live here now (adopted, or owned under their key) out of the offer.
    void dropArrivedSamples();
    void complete(Finish finish);

    Context c_;
    Step step_;
    bool forward_ = true;
    int tour_ = 0;
    std::optional<OnboardingStatus> status_;
    HouseholdSpecies kinds_ = HouseholdSpecies::preset();
    std::vector<SamplePet> samples_;
    SampleChoice choice_;
    // Samples the service has added to the account during this onboarding: never sent twice.
    std::set<std::string> adopted_;
    std::vector<CatProfile> ownCats_;
    std::vector<OwnDog> ownDogs_;
    bool addingCat_ = false;
    bool addingDog_ = false;
    std::string newName_;
    int newLook_ = 0;
    std::string newDogName_;
    int newBreed_ = 0;
    bool busy_ = false;
    std::optional<std::string> message_;
    std::optional<bool> autostart_;
    std::optional<std::string> autostartError_;
    std::unique_ptr<LoginModel> login_;
    bool hadPets_ = false;
    bool asksAutostart_ = false;
    bool secondDevice_ = false;
    Connection loginChanged_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
