#pragma once
#include "kit/sprites/AnimKind.h"
#include "kit/sprites/SpriteAnimation.h"

#include <map>
#include <memory>
#include <set>

namespace px {

// A pet's animations by kind. Immutable after construction and shared by reference.
class SpriteSet {
  public:
    SpriteSet() = default;
    SpriteSet(std::map<AnimKind, SpriteAnimation> anims, std::set<AnimKind> customKinds);

    const std::map<AnimKind, SpriteAnimation>& anims() const { return anims_; }
    // The kinds whose frames came from PNG strips on disk (a climb derived from a custom walk included).
    const std::set<AnimKind>& customKinds() const { return customKinds_; }

    // The animation of the kind; the idle animation when the set has none; an empty looping animation
    // when idle is missing too.
    const SpriteAnimation& operator[](AnimKind k) const;

  private:
    std::map<AnimKind, SpriteAnimation> anims_;
    std::set<AnimKind> customKinds_;
};

using SpriteSetPtr = std::shared_ptr<const SpriteSet>;

} // namespace px
