#pragma once
#include "kit/core/Signal.h"
#include "kit/model/HouseholdSpecies.h"

#include <memory>
#include <optional>
#include <string>

namespace px {

class AccountSession;
class OnboardingService;

// The household section of the account tab: which species live with the user, read from the
// service each time the section is shown and written back at every change. At least one species
// stays ticked; a failed write puts the previous ticks back. Main thread only.
class HouseholdSettings {
  public:
    static constexpr const char* note =
        "Mindestens eine Tierart bleibt angehakt. Das gilt für alle deine Geräte.";

    HouseholdSettings(OnboardingService& api, AccountSession& session);
    ~HouseholdSettings();
    HouseholdSettings(const HouseholdSettings&) = delete;
    HouseholdSettings& operator=(const HouseholdSettings&) = delete;

    const std::optional<HouseholdSpecies>& kinds() const { return kinds_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& message() const { return message_; }

    void load();
    void toggle(Species species);
    // Whether a species' checkbox can be used: not while writing, not for the last one ticked.
    bool canToggle(Species species) const;

    Signal<> changed;

  private:
    OnboardingService& api_;
    AccountSession& session_;
    std::optional<HouseholdSpecies> kinds_;
    bool busy_ = false;
    std::optional<std::string> message_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
