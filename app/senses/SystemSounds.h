#pragma once
#include <array>
#include <optional>
#include <string_view>
#include <vector>

// The short named sounds that items, the cat flap and the panel play ("Tink", "Pop", ...):
// small synthesised blips at 44 100 Hz, mono, so they need no sound theme on the machine.
namespace px::systemSounds {

inline constexpr std::array<std::string_view, 7> names{"Tink",  "Pop",  "Bottle", "Frog",
                                                       "Glass", "Funk", "Morse"};

// The samples of the named sound; nothing for a name that is no system sound.
std::optional<std::vector<float>> make(std::string_view name);

} // namespace px::systemSounds
