#pragma once
#include "kit/core/Error.h"
#include "kit/sprites/SpriteFrame.h"
#include "kit/sprites/TailMood.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace px::TailWorks {

// Eight swish positions make one full swing; the phase passed in is reduced modulo this.
inline constexpr int swishPhases = 8;
// Both caches are emptied whole when one passes this many entries.
inline constexpr std::size_t cacheLimit = 3000;

// The frame with its tail redrawn for the mood: raised, swung to phase `phase`, or bristling. Null
// when the mood is none, the frame has no tail the analysis recognises, or no frame can be made;
// the caller then shows the source frame. The tail analysis runs once per source frame and every
// variant is made once; both are cached for the life of the process. Main thread only.
SpriteFramePtr frame(const SpriteFramePtr& source, TailMood mood, int phase);

// The largest preview sheet drawn; custom strips with large frames would pass it.
inline constexpr std::uint64_t maxSheetPixels = 16'000'000;
// Code of the error of domain "TailWorks" when the sheet would be larger.
inline constexpr int errorSheetTooLarge = 1;

// A sheet of every default pet's walk and run frames in the four moods, one row per kind and
// mood, on a pale green background, written as PNG. Fails before drawing anything when the sheet
// would hold more than maxSheetPixels.
Result<void> exportPreview(const std::filesystem::path& to);

// How many entries the two caches hold, for tests and diagnostics.
struct CacheSizes {
    std::size_t masks = 0;
    std::size_t frames = 0;
};
CacheSizes cacheSizes();
// Empties both caches.
void forget();

} // namespace px::TailWorks
