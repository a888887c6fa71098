#pragma once
#include "kit/api/APIClient.h"
#include "kit/core/Signal.h"
#include "kit/model/Household.h"
#include "kit/model/HouseholdSpecies.h"
#include "kit/onboarding/OnboardingStatus.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace px {

class AccountSession;
class OnboardingService;

// A ready-made onboarding for clients that build their screens on it: introduction, sign-in,
// household, first pets. It remembers its progress on the device and keeps the account's state on
// the service in step. Main thread only.
class Onboarding {
  public:
    enum class Step { intro, signIn, household, pets, done };

    // The progress kept on the device, as JSON under the client's key.
    struct Stored {
        bool introSeen = false;
        std::optional<Household> household;
        bool done = false;

        nlohmann::json toJSON() const;
        // Nothing when the bytes are not a record of this shape.
        static std::optional<Stored> fromJSON(const nlohmann::json& j);
        bool operator==(const Stored&) const = default;
    };

    // Where the record is kept (the user defaults).
    struct Storage {
        std::function<std::optional<nlohmann::json>(const std::string& key)> read;
        std::function<void(const std::string& key, nlohmann::json value)> write;
    };

    // `service` absent: the flow works on the device alone.
    Onboarding(AccountSession& session, OnboardingService* service, Storage storage, std::string key);
    ~Onboarding();

    Step step() const { return step_; }
    const std::optional<Household>& household() const { return household_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& message() const { return message_; }
    const Stored& stored() const { return stored_; }
    bool isRequired() const { return step_ != Step::done; }

    void start();
    void backToIntro();
    void signedIn();
    void refresh();
    void choose(const HouseholdSpecies& species);
    void choose(Household household);
    void changeHousehold();
    void finish();
    void signedOut();
    void reset();

    // After every change of a published field.
    Signal<> changed;

    static std::string_view toString(Step s);

  private:
    void save();
    void apply(const OnboardingStatus& status);
    void ask(const std::function<void(std::function<void(APIResult<OnboardingStatus>)>)>& call);

    AccountSession& session_;
    OnboardingService* service_;
    Storage storage_;
    std::string key_;
    Stored stored_;
    Step step_ = Step::intro;
    std::optional<Household> household_;
    bool busy_ = false;
    std::optional<std::string> message_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
