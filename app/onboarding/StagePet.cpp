/*
 * Builds the pets of the stage and finds their pictures, cats from their profile and dogs from
 * their breed's art, with a drawn substitute that goes through the cats' cache.
 */
#include "app/onboarding/StagePet.h"

#include "kit/sprites/Dogs.h"
#include "kit/sprites/SpriteFactory.h"

#include <map>

namespace px {

namespace {
StagePet defaultCat(std::size_t index) {
    auto& cats = CatProfile::defaults();
    StagePet p;
    // An index past the defaults gives a pet without id or profile, which then counts as a dog.
    if (index < cats.size()) {
        p.id = cats[index].id;
        p.cat = cats[index];
    }
    return p;
}
} // namespace

StagePet StagePet::nelo() {
    return defaultCat(0);
}
StagePet StagePet::trixa() {
    return defaultCat(1);
}
StagePet StagePet::wumbi() {
    return defaultCat(2);
}

StagePet StagePet::dogOf(const std::string& breed) {
    return StagePet{breed, std::nullopt, breed, true};
}

SpriteSetPtr StagePet::catSprites(const CatProfile& profile) {
    static std::map<std::pair<std::string, std::size_t>, SpriteSetPtr> cache;
    // The look's hash is part of the key, so a cat whose appearance changes gets new pictures
    // under the same id.
    auto key = std::make_pair(profile.id, hashValue(profile.appearance));
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    if (cache.size() > 40)
        cache.clear();
    auto set = SpriteFactory::build(profile, false);
    cache[key] = set;
    return set;
}

SpriteSetPtr StagePet::dogSprites(const std::string& breed) {
    if (auto set = Dogs::sprites(breed))
        return set;
    // An unknown breed takes the look of the first one listed, and its key too, so such breeds
    // share one cache entry.
    auto b = Dogs::breed(breed);
    if (!b)
        b = Dogs::breeds().front();
    CatProfile p;
    p.id = b->key;
    p.appearance = b->appearance;
    return catSprites(p);
}

SpriteSetPtr StagePet::sprites() const {
    if (cat && !dog)
        return catSprites(*cat);
    return dogSprites(breed.value_or("balu"));
}

} // namespace px
