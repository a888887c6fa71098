#pragma once
#include "kit/sprites/SpriteFrame.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

// The pictures of the desktop items by name: the bowls, the fountain and the litter box in every
// variant, drawn by our own code, and any strip of the same name in a "props" folder, where the
// user's own folder wins over the resources. A strip is a PNG of equally wide frames; a
// "props.json" beside it may give a strip's frame width. A name with no picture anywhere gets a
// plain outlined box, so every item always shows something. Main thread only.
namespace PropArt {

// The "props" folders, resources first, then the user's; a test may set its own.
struct Folders {
    std::optional<std::filesystem::path> resources;
    std::optional<std::filesystem::path> user;
};
std::optional<Folders>& foldersOverride();
Folders folders();

// The frames of that name, read once and kept until forget(); empty only when not even the
// stand-in box could be made.
const std::vector<SpriteFramePtr>& frames(std::string_view name);
// Empties the cache (after the sprite files changed).
void forget();
// How many picture files were read since the start; the cache keeps the second lookup free.
int filesRead();

// The frames a strip of frame width `frameWidth` (0: square frames) cuts into, 0.15 s each.
std::vector<SpriteFramePtr> cut(const PixelCanvas& strip, int frameWidth);
// The frame widths a "props.json" gives; none when it is not an object of objects of integers.
std::optional<std::map<std::string, int>> decodeFrameWidths(std::string_view bytes);
// The outlined box that stands in for a missing picture.
SpriteFramePtr placeholder(std::string_view name);

} // namespace PropArt

} // namespace px
