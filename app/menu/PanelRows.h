#pragma once
#include "app/menu/MenuAction.h"
#include "app/menu/MenuPalette.h"
#include "app/menu/StatusMenuModel.h"
#include "kit/props/GiftKind.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace px {

// One tile of the toy, dog or all-pets row as it is to be drawn.
struct RowTile {
    std::string symbol;
    std::string title;
    DynamicColour colour;
    // A toy that is out is outlined in its colour.
    bool active = false;
    MenuAction action;
    // The panel's shortcut for the same action, written at the tile's end (dog tiles only).
    std::string hint;
    std::string tooltip;
};

// The box, the ball of yarn and the cup: put out or cleared away.
std::vector<RowTile> toyTiles(const StatusMenuModel& model);
// The dogs' two commands: come to the pointer, throw the ball.
std::vector<RowTile> dogTiles();
// Call, put to sleep or wake every pet at once.
std::vector<RowTile> allPetsTiles();

// One part of the laser's three-part switch.
struct LaserSegment {
    LaserMode mode;
    std::string symbol;
    std::string title;
    std::string tooltip;
};
const std::vector<LaserSegment>& laserSegments();
// What the laser does now: "Spielt von allein", "Du steuerst" or "Aus".
std::string laserModeLine(LaserMode mode);

// One cell of the gift row: every kind is shown, collected or not.
struct GiftCell {
    GiftKind kind;
    std::int64_t count = 0;
    // Not found yet: the kind's outline only.
    bool silhouette = true;
    // The count written on the cell from two on; empty below.
    std::string badge;
    std::string tooltip;
};
std::vector<GiftCell> giftCells(const std::map<GiftKind, std::int64_t>& gifts);
// How many kinds of the ten were found: "2 von 10".
std::string giftCounter(const std::map<GiftKind, std::int64_t>& gifts);

} // namespace px
