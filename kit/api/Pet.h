#pragma once
#include "kit/model/CatProfile.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace px {

// A pet's master data in the account's health record.
struct Pet {
    std::string id;
    std::string name;
    std::string species = "katze";
    std::optional<std::string> breed;
    std::optional<std::string> sex;
    std::optional<bool> neutered;
    std::optional<std::string> birthDate;
    std::optional<std::string> color;
    std::optional<std::string> chip;
    std::optional<std::string> passport;
    std::optional<std::string> insurance;
    std::optional<std::string> allergies;
    std::optional<std::string> diet;
    std::optional<std::string> notes;
    std::optional<std::string> vetId;
    std::optional<std::string> vetNote;
    // Set when the pet is one of the app's pets; its species then belongs to the app.
    std::optional<std::string> appId;

    Pet() = default;
    Pet(std::string id, std::string name, std::string species)
        : id(std::move(id)), name(std::move(name)), species(std::move(species)) {}
    // An empty cat, for a new entry.
    static Pet fresh() { return Pet(); }

    bool operator==(const Pet&) const = default;

    // The species, or `andere` for a word the app does not know.
    Species kind() const;
    // The body of create and update: "name", eleven optional texts (null when absent or empty),
    // "neutered" (null when absent) and "species" unless the pet belongs to the app.
    nlohmann::json body() const;

    static std::optional<Pet> fromJson(const nlohmann::json& j);
};

} // namespace px
