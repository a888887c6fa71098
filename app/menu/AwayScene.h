#pragma once
#include <optional>
#include <string>
#include <vector>

namespace px {

// What the panel shows of the away mode: the tile's duration chips while the pets are here, and
// the hero's countdown, return time, progress and the pets walking out while they are away.

// The away mode's key as the panel writes it.
inline constexpr const char* awayKeyText = "Strg+Alt+Super+K";

// One duration chip of the away tile.
struct AwayChip {
    std::string label;
    double minutes = 0;
    std::string name; // the long name of its tooltip
};

// The seven durations, five minutes to a day.
const std::vector<AwayChip>& awayChips();

// The chip of the last chosen duration is marked; a stored length that is none of the seven
// marks none.
inline bool awayChipMarked(const AwayChip& chip, double lastMinutes) {
    return chip.minutes == lastMinutes;
}

// "30 Minuten rauslassen", and for the marked chip the note that the key repeats it.
std::string awayChipTooltip(const AwayChip& chip, double lastMinutes);

// The countdown: "1 Min." up to "59 Min.", then "1 Std. 1 Min.", and whole hours alone from a
// multiple of 60 or from four hours on.
std::string awayRemainingText(double remainingSeconds);

// Seconds from `now` until `until` (both since 1970), never below 0; 0 without an end.
double awayRemaining(std::optional<double> until, double now);

// How much of the period has passed, 0...1, for a period of `awayMinutes`.
double awayElapsed(double remainingSeconds, double awayMinutes);

// "kommen um 14:05 wieder rein" in local time; none without an end.
std::optional<std::string> awayBackAt(std::optional<double> until);

// The little scene of the hero: the pets walking to the flap at the right edge and fading out
// before it, one lap every 12 s, and the flap open while one of them is about to pass through.
struct WalkingScene {
    struct Pet {
        double x = 0; // from the scene's left edge; a pet starts 44 left of it
        double opacity = 1;
    };
    std::vector<Pet> pets;
    int flap = 0; // 0 closed, 2 open
};

// For `count` pets on a scene `width` wide, at `seconds` since 1 January 2001. With reduced
// motion the pets stand still along the track and the flap stays closed.
WalkingScene walkingScene(std::size_t count, double width, double seconds, bool reduceMotion);

} // namespace px
