/*
 * Looks a glyph up in a function-local map and draws it on a miss, storing only non-null images.
 */
#include "kit/sprites/GlyphCache.h"

#include <map>

namespace px::GlyphCache {

PixelImagePtr image(Glyph g) {
    static std::map<Glyph, PixelImagePtr> cache;
    if (auto it = cache.find(g); it != cache.end())
        return it->second;
    auto made = glyph::canvas(g).makeImage();
    if (made)
        cache.emplace(g, made);
    return made;
}

} // namespace px::GlyphCache
