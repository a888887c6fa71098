#pragma once
#include "kit/model/CatProfile.h"
#include "kit/sprites/SpriteSet.h"

#include <optional>
#include <string>

namespace px {

// One pet on the onboarding window's stage.
struct StagePet {
    std::string id;
    std::optional<CatProfile> cat;
    // A dog's breed key (its art).
    std::optional<std::string> breed;
    bool dog = false;

    bool isDog() const { return dog || !cat; }
    bool operator==(const StagePet&) const = default;

    // The three default cats, and a dog given by its breed key alone ("balu" is the built-in dog).
    static StagePet nelo();
    static StagePet trixa();
    static StagePet wumbi();
    static StagePet dogOf(const std::string& breed);

    // The pet's pictures: a cat's from its profile; a dog's from its breed's art ("balu" without a
    // breed), or drawn like a cat in the breed's colours when that art is missing.
    SpriteSetPtr sprites() const;
    // Made once per look and shared (the cards and the stage draw often).
    static SpriteSetPtr catSprites(const CatProfile& profile);
    static SpriteSetPtr dogSprites(const std::string& breed);
};

// What the stage plays, page by page.
struct StageScene {
    enum class Kind { waiting, welcome, character, travel, home, leaving };
    Kind kind = Kind::welcome;
    bool happy = false; // only for `waiting`

    bool operator==(const StageScene&) const = default;
};

} // namespace px
