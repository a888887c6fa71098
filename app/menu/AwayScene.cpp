/*
 * Supplies the texts, numbers and animation positions for sending the pets out for a while.
 * Nothing is kept between calls apart from the fixed chip table: remaining time, progress and the
 * walking pets are worked out afresh from the values passed in.
 */
#include "app/menu/AwayScene.h"

#include "app/senses/DayClock.h"
#include "kit/core/Clamp.h"
#include "kit/core/Numbers.h"

#include <cmath>

namespace px {

const std::vector<AwayChip>& awayChips() {
    static const std::vector<AwayChip> chips{
        {"5m", 5, "5 Minuten"},      {"15m", 15, "15 Minuten"}, {"30m", 30, "30 Minuten"},
        {"1h", 60, "1 Stunde"},      {"2h", 120, "2 Stunden"},  {"4h", 240, "4 Stunden"},
        {"24h", 1440, "24 Stunden"},
    };
    return chips;
}

std::string awayChipTooltip(const AwayChip& chip, double lastMinutes) {
    std::string t = chip.name + " rauslassen";
    if (awayChipMarked(chip, lastMinutes))
        t += std::string(" – auch mit ") + awayKeyText;
    return t;
}

std::string awayRemainingText(double remainingSeconds) {
    // A value that is not finite or lies below zero counts as 0, and the cap at 1e12 keeps the
    // cast to whole minutes in range.
    const double r = std::isfinite(remainingSeconds) ? std::max(remainingSeconds, 0.0) : 0.0;
    // Whole minutes, rounded up: 90 s are still 2 minutes.
    const long long m = static_cast<long long>(std::ceil(std::min(r, 1e12) / 60.0));
    if (m < 60)
        return num::format(std::max(m, 1LL)) + " Min.";
    const long long hours = m / 60;
    // Minutes are dropped on full hours and from four hours up: 90 minutes read "1 Std. 30 Min.",
    // 250 just "4 Std.".
    if (m % 60 == 0 || m > 239)
        return num::format(hours) + " Std.";
    return num::format(hours) + " Std. " + num::format(m % 60) + " Min.";
}

double awayRemaining(std::optional<double> until, double now) {
    if (!until || !std::isfinite(*until - now))
        return 0;
    return std::max(*until - now, 0.0);
}

double awayElapsed(double remainingSeconds, double awayMinutes) {
    // At least one second, so nothing is divided by zero. With 30 minutes away and 450 seconds
    // left, the result is 1 - 450 / 1800 = 0.75.
    const double d = std::max(awayMinutes * 60, 1.0);
    const double f = 1 - remainingSeconds / d;
    return std::isfinite(f) ? clampInto(f, 0.0, 1.0) : 1.0;
}

std::optional<std::string> awayBackAt(std::optional<double> until) {
    if (!until)
        return std::nullopt;
    const auto local = DayClock::local(*until);
    if (!local.hour || !local.minute)
        return std::nullopt;
    auto two = [](int v) { return std::string(v < 10 ? "0" : "") + num::format(static_cast<long long>(v)); };
    return "kommen um " + two(*local.hour) + ":" + two(*local.minute) + " wieder rein";
}

WalkingScene walkingScene(std::size_t count, double width, double seconds, bool reduceMotion) {
    WalkingScene scene;
    const double track = width - 22.8;
    const double t = reduceMotion ? 0 : seconds;
    for (std::size_t i = 0; i < count; ++i) {
        WalkingScene::Pet pet;
        if (reduceMotion) {
            // Standing still, the pets are spread out at 15%, 37%, 59% of the track and so on.
            pet.x = (0.22 * double(i) + 0.15) * track;
        } else {
            // A lap takes 12 seconds and each pet is 0.27 of a lap ahead of the one before. Only
            // the fraction counts, so x runs from -44 to the track's end and starts over: on a
            // track of 300, half a lap is 344 * 0.5 - 44 = 128.
            const double lap = 0.27 * double(i) + t / 12;
            pet.x = (track + 44) * (lap - std::floor(lap)) - 44;
            // Fading over the last 26 before the flap.
            pet.opacity = clampInto((track - 6 - pet.x) / 26, 0.0, 1.0);
            // One pet near the end is enough to set the flap for the whole scene.
            if (pet.x > track - 30 && pet.x < track - 4)
                scene.flap = 2;
        }
        scene.pets.push_back(pet);
    }
    return scene;
}

} // namespace px
