#pragma once
#include "kit/api/SyncState.h"
#include "kit/model/CatProfile.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace px {

// The body of PUT sync/pets: this device's view of the account's pets, as {"pets": [...]} with
// one entry per local cat (list order), one per held dog with state (list order), one per
// tombstone.
struct PetSyncPush {
    // The local cats, each with its stamp and service id from `state`.
    std::vector<CatProfile> cats;
    // The account's dogs.
    std::vector<CatProfile> dogs;
    // Stamps, service ids and tombstones.
    const SyncState* state = nullptr;
    // The state object to send with a pet, by profile id; nullopt or an empty object when this
    // device does not hold the pet or knows nothing of it, and then no state goes out.
    std::function<std::optional<nlohmann::json>(const std::string& id)> petState;

    nlohmann::json body() const;

    // The entry of a dog that a sign-out kept and that goes back to the account: its id, name,
    // breed and character, stamped 0, so an account that has the dog (or a deletion of it) keeps
    // its own version and one that lacks it takes it in.
    static nlohmann::json keptDog(const CatProfile& dog);

    // A pet's state object: the one the last answer carried (values of any type sent back as they
    // came), overlaid with the live values and then with the affection hook's value.
    static nlohmann::json stateObject(const std::optional<nlohmann::json>& remote,
                                      const std::map<std::string, double>& live,
                                      std::optional<double> affection);
};

} // namespace px
