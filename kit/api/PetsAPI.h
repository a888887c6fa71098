#pragma once
#include "kit/api/APIClient.h"
#include "kit/model/DogBreed.h"
#include "kit/model/Household.h"
#include "kit/model/SamplePet.h"

#include <optional>
#include <string>
#include <vector>

namespace px {

class WallClock;

// The pets a new account starts with: the service's sample pets for a household, their adoption
// into the account, and a dog of the user's own. Keeps nothing; every call is one blocking request
// (run it off the main thread). The new pets reach this computer through the profile sync.
class PetsAPI {
  public:
    PetsAPI(const APIClient& client, const WallClock& clock) : client_(client), clock_(clock) {}

    // GET samples (without the token), kept to the household's kinds in the service's order.
    APIResult<std::vector<SamplePet>> samples(std::optional<Household> household) const;
    // POST pets/samples with the chosen keys; nothing is sent for none.
    APIResult<void> adopt(const std::vector<std::string>& keys) const;
    // PUT sync/pets with one new dog; its id ("dog-" and 8 hex digits) once the service took it.
    APIResult<std::string> addDog(const std::string& name, const std::optional<DogBreed>& breed) const;

    // Reads a sample list. Fails as a whole when "samples", a "key" or a "name" is missing or one
    // of them or "species" has the wrong type; a profile that does not read and an "about" that is
    // no text count as absent. A sample whose key could not serve as an id here is left out.
    static APIResult<std::vector<SamplePet>> readSamples(const std::string& body);
    // Whether a sample belongs to the household's kinds (all of them without a household).
    static bool offered(const SamplePet& sample, std::optional<Household> household);
    // The body of addDog: {"pets": [{"id", "species": "hund", "profile", "updatedAt"}]}.
    static nlohmann::json dogBody(const std::string& id, const std::string& name,
                                  const std::optional<DogBreed>& breed, std::int64_t nowMs);
    // "dog-" followed by 8 random lower-case hexadecimal digits.
    static std::string newDogId();

    static constexpr std::size_t maxDogName = 24;

  private:
    const APIClient& client_;
    const WallClock& clock_;
};

} // namespace px
