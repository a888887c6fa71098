#pragma once
#include "kit/onboarding/OnboardingService.h"

#include <string>

namespace px {

class Background;
class MainQueue;

// The account's onboarding state on the web service: three calls on "me", each answered with the
// account as it stands after the call. Holds no state of its own.
class OnboardingAPI final : public OnboardingService {
  public:
    OnboardingAPI(APIClient& client, Background& background, MainQueue& queue)
        : client_(client), background_(background), queue_(queue) {}

    // GET me.
    void status(Done done) override;
    // PATCH me {"household": "katzen" | "hunde" | "beides"}.
    void setHousehold(Household household, Done done) override;
    // PATCH me {"onboarded": true}.
    void complete(Done done) override;

    // The "user" object of an answer; anything else (no object, mistyped fields, an empty body)
    // is the unreadable-answer error.
    static APIResult<OnboardingStatus> decode(const std::string& body);

  private:
    void send(const std::string& method, std::optional<nlohmann::json> body, Done done);

    APIClient& client_;
    Background& background_;
    MainQueue& queue_;
};

} // namespace px
