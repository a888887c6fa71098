#pragma once
#include "kit/core/Error.h"

#include <filesystem>

namespace px::MenuPreviews {

// Pictures of the status panel without a household, for documentation and review: a contact
// sheet of the food glyphs and toy art ("hunger-bubbles.png"), then the demo panel in its four
// variants, each light and dark ("menu-<variant>-<light|dark>.png", two pixels a point). The
// folder is made when missing; the first folder or write error ends the export, and what was
// written before it stays.
Result<void> exportPreviews(const std::filesystem::path& folder);

} // namespace px::MenuPreviews
