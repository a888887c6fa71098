#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace px {

// The pets' voices. Their order is also the order of the exported files; their names appear in
// cache keys and file names.
enum class Voice { meow, mew, mrraow, mia, trill, hiss, bark, whine };

namespace voice {
inline constexpr std::array<Voice, 8> allCases{Voice::meow,  Voice::mew,  Voice::mrraow, Voice::mia,
                                               Voice::trill, Voice::hiss, Voice::bark,   Voice::whine};
std::string_view toString(Voice v);
std::optional<Voice> fromString(std::string_view s);
// How loud the voice plays against the others, before the volume setting.
float loudness(Voice v);
} // namespace voice

} // namespace px
