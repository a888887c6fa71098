/*
 * Looks sprite sets up by a text key and calls the builder only on a miss, keeping what it
 * returns.
 */
#include "app/sprites/PreviewCache.h"

#include "kit/sprites/SpriteFactory.h"

namespace px {

PreviewCache::PreviewCache(Builder build) : build_(std::move(build)) {
    if (!build_)
        build_ = [](const CatProfile& p) { return SpriteFactory::build(p, true); };
}

PreviewCache& PreviewCache::shared() {
    static PreviewCache cache;
    return cache;
}

std::string PreviewCache::key(const CatProfile& profile) {
    return profile.id + "|" + std::to_string(hashValue(profile.appearance)) + "|" +
           profile.sprite.value_or("");
}

SpriteSetPtr PreviewCache::sprites(const CatProfile& profile) {
    const std::string k = key(profile);
    if (auto hit = cache_.find(k); hit != cache_.end())
        return hit->second;
    // Checked before the insertion: a miss with 40 sets held adds a 41st, and the next miss
    // empties the cache and leaves one.
    if (cache_.size() > limit)
        cache_.clear();
    SpriteSetPtr set = build_(profile);
    cache_.emplace(k, set);
    return set;
}

} // namespace px
