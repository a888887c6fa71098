/*
 * Turns the status model into the tiles and short texts that the panel draws. careTiles reads the
 * model's optional values in a fixed order and adds a bowl, fountain or litter tile only when its
 * value is set. The functions keep no state between calls, so the same arguments give the same
 * result. A tile does nothing itself: it carries the MenuAction that PanelActions::perform later
 * carries out.
 */
#include "app/menu/CareTiles.h"

#include "kit/core/Clamp.h"
#include "kit/core/Numbers.h"
#include "kit/props/DogText.h"

#include <cmath>

namespace px {

using Tone = StatusMenuModel::Tone;
using Kind = MenuAction::Kind;

std::vector<CareTile> careTiles(const StatusMenuModel& m) {
    std::vector<CareTile> tiles;
    // This tile does not depend on the model, so the result is never empty.
    tiles.push_back({.icon = "fish.fill",
                     .tone = Tone::brand,
                     .title = "Füttern",
                     .subtitle = "Leckerlis",
                     .hint = "Strg+F",
                     .help = "Leckerlis hinwerfen",
                     .action = MenuAction::of(Kind::feed)});
    // Both tuples must have the same type for the braced list to work as a range, so a third bowl
    // needs a level, title and kind of these same types.
    for (auto [level, title, kind] : {std::tuple{m.bowl, DogText::catBowl, Kind::refillBowl},
                                      std::tuple{m.dogBowl, DogText::dogBowl, Kind::refillDogBowl}}) {
        // Unset means no tile. A level of 0 is set, so an empty bowl still gets one, drawn
        // inactive.
        if (!level)
            continue;
        const double l = *level;
        std::string subtitle = num::format(static_cast<long long>(roundedInt(l * 100))) + " %";
        if (m.autoBowl)
            subtitle += " · Auto";
        // Tone and lowGauge share the bound 0.25 and should move together: 0.24 is hungry, exactly
        // 0.25 is not.
        tiles.push_back({.icon = "fork.knife",
                         .tone = l < 0.25 ? Tone::hunger : Tone::brand,
                         .active = l > 0.001,
                         .title = std::string(title),
                         .subtitle = subtitle,
                         .help = m.autoBowl ? "Klicken zum Auffüllen (füllt sich sonst von selbst nach)"
                                            : "Klicken zum Auffüllen",
                         .action = MenuAction::of(kind),
                         .gauge = l,
                         .lowGauge = l < 0.25});
    }
    if (m.fountain) {
        const bool on = *m.fountain;
        const double d = m.fountainDirt;
        // Icon and tone follow the dirt alone, so a fountain that is off at 0.7 shows the triangle
        // together with "Aus".
        CareTile t{.icon = d >= 0.6 ? "drop.triangle.fill" : "drop.fill",
                   .tone = d >= 0.6 ? Tone::hunger : Tone::thirst,
                   .active = on,
                   .title = "Trinkbrunnen",
                   .action = MenuAction::of(Kind::toggleFountain)};
        // Off is tested first because a click then switches on, whatever the dirt. The bound 0.3
        // matches PanelActions::toggleFountain, where a click on a running fountain cleans from
        // there on; change both together.
        if (!on) {
            t.subtitle = "Aus";
            t.help = "Einschalten";
        } else if (d >= 0.6) {
            t.subtitle = "Reinigen!";
            t.help = "Klicken zum Reinigen";
        } else if (d >= 0.3) {
            t.subtitle = "Etwas trüb";
            t.help = "Klicken zum Reinigen";
        } else {
            t.subtitle = "Läuft";
            t.help = "Ausschalten";
        }
        tiles.push_back(std::move(t));
    }
    if (m.litter) {
        const double d = *m.litter;
        // The bound 0.25 ends the fresh look everywhere at once: 0.1 gives sparkles and "Benutzt",
        // 0.25 gives the tray, "Schmutzig" and the stink lines.
        CareTile t{.icon = d < 0.25 ? "sparkles" : "tray.fill",
                   .tone = d < 0.25  ? Tone::fresh
                           : d < 0.7 ? Tone::hunger
                                     : Tone::laser,
                   .title = "Katzenklo",
                   .subtitle = d < 0.01   ? "Blitzsauber"
                               : d < 0.25 ? "Benutzt"
                               : d < 0.7  ? "Schmutzig"
                                          : "Müffelt!",
                   .help = d > 0.01 ? "Klicken zum Saubermachen" : "Ist sauber",
                   .action = MenuAction::of(Kind::cleanLitter),
                   .stink = d >= 0.25};
        tiles.push_back(std::move(t));
    }
    return tiles;
}

// The result is not clamped, so the level must lie in 0...1. For example, 0.31 gives 3.1 and
// lights four squares, and 0 lights none.
int gaugeLit(double level) {
    // A hair of tolerance so that 0.3 lights three squares, not four, after the float product.
    return int(std::ceil(10 * level - 1e-9));
}

// The index shifts the phase, so the lines move out of step. The offset swings between -2 and 2
// and the opacity between 0.55 and 0.9, whose upper end is also the resting value.
StinkLine stinkLine(int i, double t, bool reduceMotion) {
    if (reduceMotion)
        return {0, 0.9};
    return {2 * std::sin(1.7 * i + 3 * t), 0.55 + 0.35 * std::abs(std::sin(i + 1.5 * t))};
}

std::string cardTooltip(const StatusMenuModel::CatInfo& info, int number) {
    std::string t = info.enabled ? "Verstecken" : "Zeigen";
    // Only Control+1 to Control+9 exist; a tenth card has no shortcut to name.
    if (number >= 1 && number <= 9)
        t += " (Strg+" + num::format(static_cast<long long>(number)) + ")";
    if (!info.help.empty())
        t += "\n" + info.help;
    return t;
}

} // namespace px
