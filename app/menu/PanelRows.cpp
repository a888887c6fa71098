/*
 * Builds the contents of the panel's rows as plain data, ready to be drawn. The toy tiles follow
 * the model's flags and the gift cells and counter follow the map of collected gifts, while the
 * dog tiles, all-pets tiles and laser segments are fixed. A tile only carries its MenuAction, so
 * building a row changes nothing in the household.
 */
#include "app/menu/PanelRows.h"

#include "kit/core/Numbers.h"
#include "kit/props/DogText.h"

#include <cctype>

namespace px {

using Kind = MenuAction::Kind;

namespace {

// The red of the yarn; the violet of the cup and of sleep.
DynamicColour yarnColour() {
    return MenuPalette::dyn("#FF6369", 1, "#E5484D", 1);
}

DynamicColour violet() {
    return MenuPalette::dyn("#A397F2", 1, "#7B6CD9", 1);
}

// The titles of the all-pets tiles are ASCII apart from nothing that changes case.
std::string lowerCased(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// Box and cup send the same action whether they are out or not; only title, tooltip and outline
// change. The yarn keeps its wording and changes its outline alone.
std::vector<RowTile> toyTiles(const StatusMenuModel& m) {
    return {
        {.symbol = "shippingbox.fill",
         .title = m.hasBox ? "Karton weg" : "Karton",
         .colour = MenuPalette::amber,
         .active = m.hasBox,
         .action = MenuAction::of(Kind::box),
         .tooltip = m.hasBox ? "Karton wegräumen" : "Einen Karton hinstellen – da müssen sie rein"},
        {.symbol = "circle.hexagongrid.fill",
         .title = "Wollknäuel",
         .colour = yarnColour(),
         .active = m.hasYarn,
         .action = MenuAction::of(Kind::yarn),
         .tooltip = "Wollknäuel werfen (auch selbst mit der Maus)"},
        {.symbol = "cup.and.saucer.fill",
         .title = m.hasCup ? "Tasse weg" : "Tasse",
         .colour = violet(),
         .active = m.hasCup,
         .action = MenuAction::of(Kind::cup),
         .tooltip =
             m.hasCup ? "Tasse wegräumen" : "Eine Tasse auf ein Fenster stellen … mal sehen, was passiert"},
    };
}

// The hints are fixed text, so a changed shortcut has to be changed here as well.
std::vector<RowTile> dogTiles() {
    return {
        {.symbol = "figure.walk",
         .title = std::string(DogText::come),
         .colour = MenuPalette::brand,
         .action = MenuAction::of(Kind::come),
         .hint = "Strg+K",
         .tooltip = std::string(DogText::comeHint)},
        {.symbol = "tennisball.fill",
         .title = std::string(DogText::throwBall),
         .colour = MenuPalette::amber,
         .action = MenuAction::of(Kind::throwBall),
         .hint = "Strg+B",
         .tooltip = std::string(DogText::ballHint)},
    };
}

std::vector<RowTile> allPetsTiles() {
    std::vector<RowTile> tiles{
        {.symbol = "hand.wave.fill",
         .title = "Herrufen",
         .colour = MenuPalette::brand,
         .action = MenuAction::of(Kind::callAll)},
        {.symbol = "moon.zzz.fill",
         .title = "Schlafen legen",
         .colour = violet(),
         .action = MenuAction::of(Kind::sleepAll)},
        {.symbol = "sun.max.fill",
         .title = "Aufwecken",
         .colour = MenuPalette::amber,
         .action = MenuAction::of(Kind::wakeAll)},
    };
    // The tooltip is derived from the title, so a new title has to read well after "Alle":
    // "Schlafen legen" becomes "Alle schlafen legen".
    for (RowTile& t : tiles)
        t.tooltip = "Alle " + lowerCased(t.title);
    return tiles;
}

const std::vector<LaserSegment>& laserSegments() {
    // Built once at the first call, so the returned reference stays valid for later draws.
    static const std::vector<LaserSegment> segments{
        {LaserMode::off, "circle.slash", "Aus", "Aus"},
        {LaserMode::automatic, "sparkles", "Auto", "Auto"},
        {LaserMode::manual, "cursorarrow.rays", "Selbst", "Selbst steuern (Strg+L)"},
    };
    return segments;
}

std::string laserModeLine(LaserMode mode) {
    switch (mode) {
    case LaserMode::automatic:
        return "Spielt von allein";
    case LaserMode::manual:
        return "Du steuerst";
    case LaserMode::off:
        // Leaves the switch for the last return, which also serves a value outside the three
        // modes.
        break;
    }
    return "Aus";
}

std::vector<GiftCell> giftCells(const std::map<GiftKind, std::int64_t>& gifts) {
    std::vector<GiftCell> cells;
    // The list of kinds sets the order and number of cells, not the map, so the row keeps its
    // shape while gifts are collected.
    for (GiftKind kind : giftKind::allCases) {
        const auto it = gifts.find(kind);
        // A kind missing from the map is treated like one stored with 0.
        GiftCell cell{.kind = kind, .count = it == gifts.end() ? 0 : it->second};
        cell.silhouette = cell.count == 0;
        // One piece shows the title alone; three give the badge "3" and a tooltip ending in "
        // (3×)". The badge has to be set before the tooltip, which reuses it.
        if (cell.count >= 2)
            cell.badge = num::format(static_cast<long long>(cell.count));
        if (cell.count == 0)
            cell.tooltip = "Noch nicht gefunden";
        else
            cell.tooltip =
                std::string(giftKind::title(kind)) + (cell.count >= 2 ? " (" + cell.badge + "×)" : "");
        cells.push_back(std::move(cell));
    }
    return cells;
}

std::string giftCounter(const std::map<GiftKind, std::int64_t>& gifts) {
    // Counts kinds and not pieces: five leaves and one sock give "2 von 10".
    return num::format(static_cast<long long>(gifts.size())) + " von " +
           num::format(static_cast<long long>(giftKind::allCases.size()));
}

} // namespace px
