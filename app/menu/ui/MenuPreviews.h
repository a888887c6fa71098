#pragma once
#include "app/menu/MenuPalette.h"
#include "app/menu/StatusMenuModel.h"
#include "kit/core/Error.h"

#include <QImage>

#include <filesystem>

namespace px::MenuPreviews {

// Pictures of the status panel without a household, for documentation and review: a contact
// sheet of the food glyphs and toy art ("hunger-bubbles.png"), then the demo panel in its four
// variants, each light and dark ("menu-<variant>-<light|dark>.png", two pixels a point). The
// folder is made when missing; the first folder or write error ends the export, and what was
// written before it stays.
Result<void> exportPreviews(const std::filesystem::path& folder);

// The panel's view on the model, two pixels a point, over the appearance's grey (0.93 light, 0.17
// dark); a null image when it cannot be drawn.
QImage panelPicture(const StatusMenuModel& model, Appearance look);

} // namespace px::MenuPreviews
