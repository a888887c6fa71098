#pragma once
#include "kit/model/CatProfile.h"
#include "kit/sprites/AnimKind.h"
#include "kit/sprites/SpriteAnimation.h"
#include "kit/sprites/SpriteSet.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

namespace px {

// Turns a pet profile into its complete sprite set. A dog shows its breed's art when the breed has
// some. Otherwise, for every kind the frames come from, in this order: PNG strips in a folder named
// after the pet's id (the user's folder over the resource folder), frames derived from other kinds,
// and finally the generated cat.
namespace SpriteFactory {

inline constexpr int frameSize = 32;

// What one custom sprite folder may cost. A strip of more frames is not read (its kind gets
// generated art), nor is a strip that would take the folder's strips together past the pixel
// budget: every loaded pixel is held about three times over (the frame and both facing bitmaps),
// and a walk strip once more for the climb and the hang made from it.
inline constexpr int maxStripFrames = 256;
inline constexpr std::uint64_t maxFolderPixels = 8'000'000;

// What the user's sprite folders of all pets together may hold while their frames are in use, in
// pixels of frames: a walk without a climb strip counts again for the climb made from it, and a
// climb (given or made) without a hang strip once more for the hang. About 4 bytes a pixel, so
// some 130 MB at most, however many pets have folders. A strip past what is left is refused from
// its header. The application's own art (the resource folders) is not counted: its size is ours.
// Building a folder again while its frames are in use, unchanged on disk, shares those frames.
inline constexpr std::uint64_t maxUserPixels = 32'000'000;
// The pixels the user's folders hold now, as counted against maxUserPixels.
std::uint64_t userPixelsHeld();

// Replaces the resource root when set (tests, previews of other art); nothing in the app sets it.
std::optional<std::filesystem::path>& bundledSpritesOverride();
// "Sprites" in the resource folder: the installed data folder, or the source tree's resources when
// the program runs from its build folder. Absent without a resource folder.
std::optional<std::filesystem::path> bundledSpritesRoot();
// $XDG_DATA_HOME/Purrmanorix/Sprites (~/.local/share when unset). Only composed, never created.
// Absent without a home folder: then there are no user sprite folders.
std::optional<std::filesystem::path> userSpritesRoot();

// The resource folder itself, shared by the other art loaders; absent when there is none.
std::optional<std::filesystem::path> resourcesFolder();

SpriteSetPtr build(const CatProfile& profile, bool includeCustom);

// The strips found on disk for an id, kind by kind. An id that is not a safe folder name reads
// nothing.
std::map<AnimKind, SpriteAnimation> loadCustom(std::string_view id);

// The hang animation made from a climb: centred horizontally and played a little slower.
SpriteAnimation hanging(const SpriteAnimation& climb);

} // namespace SpriteFactory

} // namespace px
