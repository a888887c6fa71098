#pragma once
#include "kit/api/APIClient.h"
#include "kit/model/DogBreed.h"
#include "kit/model/Household.h"
#include "kit/model/SamplePet.h"

#include <functional>
#include <string>
#include <vector>

namespace px {

// The sample-pet calls of the service that the onboarding makes. Answers arrive on the main queue.
class OnboardingPets {
  public:
    virtual ~OnboardingPets() = default;
    // The sample pets whose species the household keeps.
    virtual void samples(Household household,
                         std::function<void(APIResult<std::vector<SamplePet>>)> done) = 0;
    // The service adds these sample pets to the signed-in account.
    virtual void adopt(std::vector<std::string> keys, std::function<void(APIResult<void>)> done) = 0;
    // A new dog of the user's own on the service.
    virtual void addDog(std::string name, DogBreed breed, std::function<void(APIResult<void>)> done) = 0;
};

} // namespace px
