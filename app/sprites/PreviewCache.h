#pragma once
#include "kit/model/CatProfile.h"
#include "kit/sprites/SpriteSet.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

namespace px {

// The sprite sets the settings window's previews show, built once per pet and look: a preview
// redrawn thirty times a second only looks its set up. Main thread only.
class PreviewCache {
  public:
    // Past this many sets the next miss empties the cache first.
    static constexpr std::size_t limit = 40;

    using Builder = std::function<SpriteSetPtr(const CatProfile&)>;
    // Builds with the custom strips by default.
    explicit PreviewCache(Builder build = {});

    static PreviewCache& shared();

    // The pet's id, its looks' hash and its sprite key: a new name or personality keeps the key,
    // a new colour, pattern or sprite key does not.
    static std::string key(const CatProfile& profile);

    SpriteSetPtr sprites(const CatProfile& profile);
    // After sprite files changed: every preview is built again.
    void clear() { cache_.clear(); }
    std::size_t size() const { return cache_.size(); }

  private:
    Builder build_;
    std::unordered_map<std::string, SpriteSetPtr> cache_;
};

} // namespace px
