/*
 * Builds the picker's tiles by comparing each variant's id with the resolved choice, and maps a
 * kind to the settings member that stores it.
 */
#include "app/settings/VariantTiles.h"

#include "app/core/AppSettings.h"

namespace px::VariantTiles {

std::vector<Tile> tiles(PropVariantKind kind, const std::optional<std::string>& selection) {
    const PropVariant chosen = PropVariants::resolve(kind, selection);
    std::vector<Tile> out;
    for (PropVariant& v : PropVariants::all(kind)) {
        // Has to come before the move below, which may empty v.id.
        const bool selected = v.id == chosen.id;
        out.push_back({std::move(v), selected});
    }
    return out;
}

std::optional<std::string> SettingsValues::*field(PropVariantKind kind) {
    switch (kind) {
    case PropVariantKind::catBowl:
        return &SettingsValues::catBowlStyle;
    case PropVariantKind::dogBowl:
        return &SettingsValues::dogBowlStyle;
    case PropVariantKind::fountain:
        return &SettingsValues::fountainStyle;
    }
    // Reached only by a value outside the three named kinds.
    return &SettingsValues::catBowlStyle;
}

} // namespace px::VariantTiles
