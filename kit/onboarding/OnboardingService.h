#pragma once
#include "kit/api/APIClient.h"
#include "kit/model/Household.h"
#include "kit/onboarding/OnboardingStatus.h"

#include <functional>

namespace px {

// Where the account's onboarding state lives: the web service, or a stand-in in a test. Every
// operation answers on the main queue with the state after the call.
class OnboardingService {
  public:
    using Done = std::function<void(APIResult<OnboardingStatus>)>;

    virtual ~OnboardingService() = default;
    virtual void status(Done done) = 0;
    virtual void setHousehold(Household household, Done done) = 0;
    virtual void complete(Done done) = 0;
};

} // namespace px
