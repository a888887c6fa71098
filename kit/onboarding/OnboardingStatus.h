#pragma once
#include "kit/model/Household.h"

#include <optional>

namespace px {

// Where the account stands with its onboarding, as the service tells it at sign-in.
struct OnboardingStatus {
    std::optional<Household> household;
    bool completed = false;

    bool operator==(const OnboardingStatus&) const = default;
};

} // namespace px
