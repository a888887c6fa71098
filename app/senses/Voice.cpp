/*
 * Maps each voice to its name and its relative loudness, and finds a voice again by name. The
 * reverse lookup compares against the names the switch yields, so both directions share one list
 * of spellings.
 */
#include "app/senses/Voice.h"

namespace px::voice {

std::string_view toString(Voice v) {
    switch (v) {
    case Voice::meow:
        return "meow";
    case Voice::mew:
        return "mew";
    case Voice::mrraow:
        return "mrraow";
    case Voice::mia:
        return "mia";
    case Voice::trill:
        return "trill";
    case Voice::hiss:
        return "hiss";
    case Voice::bark:
        return "bark";
    case Voice::whine:
        return "whine";
    }
    // Reached only by a value outside the enum; each enumerator has returned above.
    return "meow";
}

// The match is exact and case-sensitive: "mew" is found, "Mew" gives nullopt.
std::optional<Voice> fromString(std::string_view s) {
    for (auto v : allCases)
        if (toString(v) == s)
            return v;
    return std::nullopt;
}

float loudness(Voice v) {
    switch (v) {
    case Voice::meow:
    case Voice::mew:
    case Voice::mrraow:
    case Voice::mia:
        return 0.55f;
    case Voice::trill:
        return 0.45f;
    case Voice::hiss:
        return 0.4f;
    case Voice::bark:
        return 0.5f;
    case Voice::whine:
        return 0.45f;
    }
    return 0.55f;
}

} // namespace px::voice
