#pragma once
#include "kit/model/CatProfile.h"

#include <optional>
#include <string>

namespace px {

// A sample pet the service offers during onboarding; identified by its key.
struct SamplePet {
    std::string key;
    // A Species raw value: "katze" or "hund".
    std::string species;
    std::string name;
    std::optional<CatProfile> cat;
    std::optional<std::string> about;
    std::optional<CatProfile> dog;

    const std::string& id() const { return key; }
    // The profile to draw: the cat's when there is one, else the dog's.
    std::optional<CatProfile> figure() const { return cat ? cat : dog; }

    bool operator==(const SamplePet&) const = default;
};

} // namespace px
