#pragma once
#include "kit/sprites/AnimKind.h"
#include "kit/sprites/SpriteAnimation.h"

#include <array>
#include <map>
#include <memory>
#include <set>

namespace px {

// A pet's animations by kind. Immutable after construction and shared by reference.
class SpriteSet {
  public:
    SpriteSet() { index(); }
    SpriteSet(std::map<AnimKind, SpriteAnimation> anims, std::set<AnimKind> customKinds);
    SpriteSet(const SpriteSet& other);
    SpriteSet(SpriteSet&& other) noexcept;
    SpriteSet& operator=(const SpriteSet& other);
    SpriteSet& operator=(SpriteSet&& other) noexcept;

    const std::map<AnimKind, SpriteAnimation>& anims() const { return anims_; }
    // The kinds whose frames came from PNG strips on disk (a climb derived from a custom walk included).
    const std::set<AnimKind>& customKinds() const { return customKinds_; }

    // The animation of the kind; the idle animation when the set has none; an empty looping animation
    // when idle is missing too.
    const SpriteAnimation& operator[](AnimKind k) const;
    // The animation of the kind, or none. Every frame of every pet asks: an index rather than a walk
    // through the map's nodes, which a still desktop's frame finds out of the cache.
    const SpriteAnimation* find(AnimKind k) const {
        auto i = std::size_t(k);
        return i < byKind_.size() ? byKind_[i] : nullptr;
    }

  private:
    void index();

    std::map<AnimKind, SpriteAnimation> anims_;
    std::set<AnimKind> customKinds_;
    std::array<const SpriteAnimation*, anim::kindCount> byKind_{};
};

using SpriteSetPtr = std::shared_ptr<const SpriteSet>;

} // namespace px
