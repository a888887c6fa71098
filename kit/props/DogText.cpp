/*
 * Picks German wording for bowls and dogs from a count, a fill level or a name.
 */
#include "kit/props/DogText.h"

namespace px::DogText {

// Zero takes the plural here, but the singular in tapProps.
std::string refillBowls(int count) {
    return count == 1 ? "Napf auffüllen" : "Näpfe auffüllen";
}

std::string bowlLabel(PropVariantKind kind, double level) {
    // Level 0.5 still reads "halb voll"; 0.51 reads "voll".
    std::string state = level <= 0.001 ? "leer" : level <= 0.5 ? "halb voll" : "voll";
    return std::string(propVariantKind::title(kind)) + ", " + state;
}

std::string letOutHint(std::string_view name) {
    return "Antippen lässt " + std::string(name) + " raus";
}

std::string tapProps(int bowls) {
    return bowls < 2 ? "Napf, Brunnen und Klo antippen." : "Näpfe, Brunnen und Klo antippen.";
}

} // namespace px::DogText
