#pragma once
#include "kit/model/CatProfile.h"
#include "kit/model/DogBreed.h"
#include "kit/sprites/AnimKind.h"
#include "kit/sprites/SpriteSet.h"

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The built-in dog breeds, which breed a dog shows, dog profiles from the service's pet records,
// and the breeds' sprite sets read from their art folders.
namespace px::Dogs {

const std::vector<DogBreed>& breeds();
// The breed with exactly this key.
std::optional<DogBreed> breed(const std::optional<std::string>& key);

// For a kind a breed has no strip of, the kinds whose frames stand in for it.
const std::map<AnimKind, std::vector<AnimKind>>& substitutes();

// The breed a dog shows: its id, then the sample, then the wish, whichever first names a built-in
// breed; otherwise a breed picked by a hash of the id, so the same dog always looks the same.
std::string spriteKey(std::string_view id, const std::optional<std::string>& sample,
                      const std::optional<std::string>& wanted);

// A dog's profile from the service's pet record ("name", "sample", "profile": {"sprite",
// "personality"}).
CatProfile profile(const nlohmann::json& pet, const std::string& id);
CatProfile profile(const std::string& id, const std::string& name, const std::optional<std::string>& sample,
                   const std::optional<std::string>& wanted, const std::optional<Personality>& personality);

// The breed's complete set (all kinds, missing ones filled from the substitutes), read once and
// shared. Null when the key is no built-in breed's or the breed's art has no idle strip; the dog is
// then drawn like a cat in its breed's colours.
SpriteSetPtr sprites(const std::string& breedKey);
SpriteSetPtr sprites(const CatProfile& dog);
// Empties the cache, so the next request reads the strips from disk again.
void forgetSprites();

} // namespace px::Dogs
