#pragma once
#include "kit/core/Error.h"
#include "kit/model/CatProfile.h"
#include "kit/sprites/PixelCanvas.h"

#include <filesystem>

namespace px {

// Writes a pet's generated animations as templates for artists: one PNG strip per kind (named like
// the strips of a custom sprite folder), 8x previews, an overview sheet and "animations.json".
// Also draws the application icon.
namespace Exporter {

// Into `folder`, created with "preview" inside it when missing. Files written before a failure
// stay on disk.
Result<void> exportTemplates(const CatProfile& profile, const std::filesystem::path& folder);
// Every default pet into a subfolder named after its id; the first failure ends the export.
Result<void> exportAll(const std::filesystem::path& folder);
// The 64 x 64 icon art.
PixelCanvas iconCanvas();

} // namespace Exporter

} // namespace px
