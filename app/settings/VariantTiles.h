#pragma once
#include "kit/props/PropVariants.h"

#include <optional>
#include <string>
#include <vector>

namespace px {

struct SettingsValues;

// The tiles of a prop's picture picker: every variant of the kind, exactly one marked as chosen
// (the stored one, or the first when nothing or an unknown id is stored).
namespace VariantTiles {
struct Tile {
    PropVariant variant;
    bool selected = false;
};
std::vector<Tile> tiles(PropVariantKind kind, const std::optional<std::string>& selection);
// The settings field that stores the kind's choice.
std::optional<std::string> SettingsValues::*field(PropVariantKind kind);
} // namespace VariantTiles

} // namespace px
