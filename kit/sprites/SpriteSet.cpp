/*
 * Keeps a set's animations in a map and, beside it, an array of pointers into that map for quick
 * lookup by kind. The pointers belong to one object's own map, so every constructor and assignment
 * rebuilds them with index() instead of copying them.
 */
#include "kit/sprites/SpriteSet.h"

namespace px {

SpriteSet::SpriteSet(std::map<AnimKind, SpriteAnimation> anims, std::set<AnimKind> customKinds)
    : anims_(std::move(anims)), customKinds_(std::move(customKinds)) {
    index();
}

SpriteSet::SpriteSet(const SpriteSet& other) : anims_(other.anims_), customKinds_(other.customKinds_) {
    index();
}

SpriteSet::SpriteSet(SpriteSet&& other) noexcept
    : anims_(std::move(other.anims_)), customKinds_(std::move(other.customKinds_)) {
    index();
    // The map's nodes now belong to this set; without a new index the moved-from set would still
    // point at them.
    other.index();
}

SpriteSet& SpriteSet::operator=(const SpriteSet& other) {
    if (this != &other) {
        anims_ = other.anims_;
        customKinds_ = other.customKinds_;
        index();
    }
    return *this;
}

SpriteSet& SpriteSet::operator=(SpriteSet&& other) noexcept {
    if (this != &other) {
        anims_ = std::move(other.anims_);
        customKinds_ = std::move(other.customKinds_);
        index();
        other.index();
    }
    return *this;
}

void SpriteSet::index() {
    byKind_.fill(nullptr);
    for (const auto& [kind, animation] : anims_)
        if (std::size_t(kind) < byKind_.size())
            byKind_[std::size_t(kind)] = &animation;
}

const SpriteAnimation& SpriteSet::operator[](AnimKind k) const {
    // Static, because the caller receives a reference that must outlive this call.
    static const SpriteAnimation empty{{}, true};
    if (const auto* a = find(k))
        return *a;
    if (const auto* a = find(AnimKind::idle))
        return *a;
    return empty;
}

} // namespace px
