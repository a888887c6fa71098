#pragma once
#include "app/menu/MenuAction.h"
#include "app/menu/StatusMenuModel.h"

#include <optional>
#include <string>
#include <vector>

namespace px {

// One tile of the care section as it is to be drawn.
struct CareTile {
    std::string icon;
    StatusMenuModel::Tone tone = StatusMenuModel::Tone::brand;
    bool active = true;
    std::string title;
    std::string subtitle;
    std::optional<std::string> hint; // the shortcut named in the tooltip
    std::string help;
    MenuAction action = MenuAction::of(MenuAction::Kind::feed);
    // A bowl's level meter; `lowGauge` draws it in the hungry colour.
    std::optional<double> gauge;
    bool lowGauge = false;
    // The smell of a dirty litter box.
    bool stink = false;

    // The tooltip: the help, then the shortcut in brackets.
    std::string tooltip() const { return hint ? help + " (" + *hint + ")" : help; }
};

// The care section's tiles, in order: treats (when the household can feed), the bowls, the
// fountain and the litter box that stand on the desktop.
std::vector<CareTile> careTiles(const StatusMenuModel& model, bool canFeed);

// The pet card's tooltip: hide or show, its shortcut for the first nine cards, and the needs.
std::string cardTooltip(const StatusMenuModel::CatInfo& info, int number);

} // namespace px
