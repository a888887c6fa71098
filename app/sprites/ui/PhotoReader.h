#pragma once
#include "kit/sprites/CatLooks.h"
#include "kit/sprites/PixelCanvas.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace px {

// Photos of the user's own cat, read with Qt's image reader: the first image of the file, turned
// as the camera says, reduced to at most 1024 pixels on its longer side. A file that is not a
// regular file (a FIFO would block), too large to decode within the reader's allocation limit, or
// no image gives nothing. Safe on any thread.
namespace PhotoReader {

// Megabytes the reader may allocate for one decoded image.
inline constexpr int allocationLimitMB = 256;
// The most pixels a photo's header may claim (a 200-megapixel camera's pictures fit). A JPEG is
// decoded at an eighth of its size at the least, so what it claims decides the memory and time its
// decoding costs, whatever the file holds: a 2 KB file can claim 65500 x 65500 pixels.
inline constexpr std::int64_t maxPhotoPixels = 256'000'000;

std::optional<PixelCanvas> thumbnail(const std::filesystem::path& file);
// The coat analysis of the photo; this platform has no animal recogniser, so the colours always
// come from the middle of the picture.
std::optional<CatLooks::PhotoResult> fromPhoto(const std::filesystem::path& file);

} // namespace PhotoReader

} // namespace px
