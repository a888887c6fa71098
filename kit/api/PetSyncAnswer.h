#pragma once
#include "kit/api/APIError.h"
#include "kit/model/CatProfile.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace px {

// One cat of the service's pet list.
struct ServerCat {
    // The local profile id the pet was pushed with; absent for a pet made on another device.
    std::optional<std::string> id;
    std::string petId;
    std::string name;
    std::string species = "katze";
    std::optional<CatProfile> profile;
    std::int64_t updatedAt = 0;
    bool deleted = false;

    bool operator==(const ServerCat&) const = default;
};

// The answer of GET and PUT sync/pets, read for the merge.
//
// Ids from the service become local profile ids, dog ids and sprite keys, so an entry whose "id"
// (or, for a pet without one, the local id made from its "petId") breaks the safe-id rule is left
// out altogether: it can name neither a profile nor a file here.
struct PetSyncAnswer {
    // The cats in answer order, deleted ones included.
    std::vector<ServerCat> cats;
    // The "state" object of every pet that has an "id", by that id; a later entry wins.
    std::map<std::string, nlohmann::json> states;
    // The account's dogs in answer order, deleted ones left out.
    std::vector<CatProfile> dogs;
    // Entries left out for an unsafe id.
    int refused = 0;

    // Fails with "Die Antwort des Servers war nicht lesbar." (status -1) when "pets" is missing or
    // an entry lacks or mistypes "petId", "name", "updatedAt" or "deleted", or has a non-string
    // "id". "species" and "profile" never make it fail.
    static std::expected<PetSyncAnswer, APIError> read(const std::string& body);
    static std::expected<PetSyncAnswer, APIError> read(const nlohmann::json& body);

    // The local id for a pet made on another device: "pet-" and the last 12 characters of its
    // service id.
    static std::string localIdForPet(const std::string& petId);
};

} // namespace px
