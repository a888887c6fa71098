#pragma once
#include "kit/core/Error.h"
#include "kit/model/DogBreed.h"
#include "kit/sprites/AnimKind.h"
#include "kit/sprites/PixelCanvas.h"
#include "kit/sprites/SpriteManifest.h"

#include <filesystem>
#include <vector>

// The built-in breeds' art as strips in the custom sprite folder format: what the application
// ships in its resources ("Sprites/<breed key>") and what the dog art tool writes there.
namespace px::DogStrips {

struct Strip {
    AnimKind kind;
    // The frames side by side, 32 x 32 each, facing right.
    PixelCanvas image;
    std::vector<double> durations;
};

// Every drawn kind of the breed, in the order of AnimKind.
std::vector<Strip> draw(const DogBreed& breed);

// "durations" for the kinds a cat has too (their frames are not evenly timed); kinds only dogs have
// play at their kind's default rate.
SpriteManifest manifest(const std::vector<Strip>& strips);

// Writes the strips ("<kind>.png") and "sprite.json" into the folder, which must exist.
Result<void> write(const std::vector<Strip>& strips, const std::filesystem::path& folder);

} // namespace px::DogStrips
