#include "kit/sprites/SpriteSet.h"

namespace px {

SpriteSet::SpriteSet(std::map<AnimKind, SpriteAnimation> anims, std::set<AnimKind> customKinds)
    : anims_(std::move(anims)), customKinds_(std::move(customKinds)) {}

const SpriteAnimation& SpriteSet::operator[](AnimKind k) const {
    static const SpriteAnimation empty{{}, true};
    if (auto it = anims_.find(k); it != anims_.end())
        return it->second;
    if (auto it = anims_.find(AnimKind::idle); it != anims_.end())
        return it->second;
    return empty;
}

} // namespace px
