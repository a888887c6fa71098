#pragma once
#include "kit/sprites/Glyph.h"
#include "kit/sprites/PixelImage.h"

namespace px {

// One outlined image per glyph, made on first use and kept for the life of the process.
// Main thread only.
namespace GlyphCache {

// The same image object on every call; null when it cannot be made (then the next call tries again).
PixelImagePtr image(Glyph g);

} // namespace GlyphCache
} // namespace px
