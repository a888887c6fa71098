#pragma once
#include "app/onboarding/OnboardingPets.h"
#include "kit/api/PetsAPI.h"

namespace px {

class Background;
class MainQueue;

// The onboarding's sample-pet calls on the web service: each request runs in the background and
// answers on the main queue. Must outlive the requests it started.
class ServicePets final : public OnboardingPets {
  public:
    ServicePets(const APIClient& client, const WallClock& clock, Background& background, MainQueue& queue)
        : api_(client, clock), background_(background), queue_(queue) {}

    void samples(Household household, std::function<void(APIResult<std::vector<SamplePet>>)> done) override;
    void adopt(std::vector<std::string> keys, std::function<void(APIResult<void>)> done) override;
    void addDog(std::string name, DogBreed breed, std::function<void(APIResult<void>)> done) override;

  private:
    PetsAPI api_;
    Background& background_;
    MainQueue& queue_;
};

} // namespace px
