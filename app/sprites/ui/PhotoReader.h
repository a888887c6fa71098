#pragma once
#include "kit/sprites/CatLooks.h"
#include "kit/sprites/PixelCanvas.h"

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

std::optional<PixelCanvas> thumbnail(const std::filesystem::path& file);
// The coat analysis of the photo; this platform has no animal recogniser, so the colours always
// come from the middle of the picture.
std::optional<CatLooks::PhotoResult> fromPhoto(const std::filesystem::path& file);

} // namespace PhotoReader

} // namespace px
