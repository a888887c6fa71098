#pragma once
#include "kit/sprites/AnimKind.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace px {

// The commands a dog can be given from its menu, with the words the user sees and what the dog
// shows when it obeys. The raw values are the form the menu items and the test hooks carry.
enum class DogCommand { sit, down, paw, beg, rollOver };

namespace dogCommand {
inline constexpr std::array<DogCommand, 5> allCases{DogCommand::sit, DogCommand::down, DogCommand::paw,
                                                    DogCommand::beg, DogCommand::rollOver};
std::string_view toString(DogCommand c);
// None for anything but a raw value ("Sitz" is no command).
std::optional<DogCommand> fromString(std::string_view s);

// The menu word ("Sitz!").
std::string_view title(DogCommand c);
// What the status panel says while the dog obeys ("Sitzt").
std::string_view status(DogCommand c);
// The animation while obeying.
AnimKind pose(DogCommand c);
// Played once afterwards (only the roll is followed by a shake).
std::optional<AnimKind> after(DogCommand c);
// How long the pose is held, seconds; none where the pose times itself.
std::optional<std::pair<double, double>> seconds(DogCommand c);
// The chance, 0...1, that a dog of this affection and curiosity obeys.
double obeys(double affection, double curiosity);
} // namespace dogCommand

} // namespace px
