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

// The care section's tiles, in order: treats, then the bowls, the fountain and the litter box that
// stand on the desktop.
std::vector<CareTile> careTiles(const StatusMenuModel& model);

// How many of a bowl gauge's ten squares are lit for a level 0...1: a level just above a tenth
// lights the next one.
int gaugeLit(double level);

// One of the three wavy lines over a dirty litter box at `seconds`: how far it is moved down and
// how opaque it is. With reduced motion the lines stand still.
struct StinkLine {
    double offset = 0;
    double opacity = 1;
};
StinkLine stinkLine(int index, double seconds, bool reduceMotion);

// The pet card's tooltip: hide or show, its shortcut for the first nine cards, and the needs.
std::string cardTooltip(const StatusMenuModel::CatInfo& info, int number);

} // namespace px
