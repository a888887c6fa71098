#pragma once
#include "kit/model/CatProfile.h"

#include <string>

namespace px {

// A built-in dog breed. Its key also names the breed's sprite art.
struct DogBreed {
    std::string key;
    // The name a dog of this breed gets by default.
    std::string name;
    std::string title;
    std::string about;
    CatAppearance appearance;
    Personality personality;

    const std::string& id() const { return key; }
    bool operator==(const DogBreed&) const = default;
};

} // namespace px
