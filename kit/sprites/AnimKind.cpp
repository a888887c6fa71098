/*
 * Keeps one constant table with a row for each animation kind and answers queries by reading a
 * field of that row. A kind finds its row by its numeric enum value, so table order and enum order
 * have to agree. The way back, from raw name to kind, walks the list of all cases and compares
 * names. Nothing here changes at run time or allocates, and the returned views point at string
 * literals, so they stay valid for the whole program.
 */
#include "kit/sprites/AnimKind.h"

namespace px::anim {

namespace {

struct Row {
    std::string_view raw;
    std::string_view label;
    double fps;
    bool loops;
    std::optional<AnimKind> dogFallback; // present exactly for the dog-only kinds
};

// In declaration order of AnimKind.
constexpr std::array<Row, kindCount> table{{
    {"idle", "Sitzen", 4, true, std::nullopt},
    {"lookAround", "Umschauen", 3, true, std::nullopt},
    {"walk", "Laufen", 10, true, std::nullopt},
    {"run", "Rennen", 13, true, std::nullopt},
    {"loaf", "Liegen (Brotlaib)", 1.5, true, std::nullopt},
    {"sleep", "Schlafen", 1.2, true, std::nullopt},
    {"stretch", "Strecken", 6, false, std::nullopt},
    {"groom", "Putzen", 5, true, std::nullopt},
    {"yawn", "Gähnen", 5, false, std::nullopt},
    {"happy", "Freuen", 3, true, std::nullopt},
    {"meow", "Miauen", 5, false, std::nullopt},
    {"crouch", "Lauern / Landen", 8, true, std::nullopt},
    {"jump", "Springen", 8, true, std::nullopt},
    {"fall", "Fallen", 8, true, std::nullopt},
    {"dragged", "Hochgehoben", 6, true, std::nullopt},
    {"climb", "Klettern", 8, true, std::nullopt},
    {"eat", "Fressen", 4, true, std::nullopt},
    {"knead", "Treteln", 3.5, true, std::nullopt},
    {"groomLeg", "Hinten putzen", 2.5, true, std::nullopt},
    {"arch", "Katzenbuckel", 3, false, std::nullopt},
    {"swat", "Pfotenhieb", 6, false, std::nullopt},
    {"dig", "Scharren", 6, true, std::nullopt},
    {"squat", "Aufs Klo", 1.5, true, std::nullopt},
    {"slide", "Runterrutschen", 6, true, std::nullopt},
    {"struggle", "Zappeln", 9, true, std::nullopt},
    {"leapUp", "Hochspringen", 5, true, std::nullopt},
    {"leapDown", "Runterspringen", 5, true, std::nullopt},
    {"roll", "Auf dem Rücken", 1.5, true, std::nullopt},
    {"hang", "Unter dem Fenster hangeln", 7, true, std::nullopt},
    {"wag", "Wedeln", 9, true, AnimKind::happy},
    {"pant", "Hecheln", 4.5, true, AnimKind::idle},
    {"sniff", "Schnüffeln", 6, true, AnimKind::walk},
    {"carry", "Ball tragen", 10, true, AnimKind::walk},
    {"beg", "Männchen machen", 1.5, true, AnimKind::meow},
    {"shake", "Schütteln", 12, false, AnimKind::stretch},
    {"waitDoor", "An der Klappe warten", 3, true, AnimKind::idle},
    {"catchBall", "Ball fangen", 5, false, AnimKind::jump},
}};

// Indexes without a range check, so k has to be a declared enumerator. A row placed out of step
// with its enumerator still compiles, but shifts the name, speed and fallback of the kinds after
// it.
const Row& row(AnimKind k) {
    return table[static_cast<std::size_t>(k)];
}

} // namespace

std::string_view toString(AnimKind k) {
    return row(k).raw;
}

// A linear search over the 37 kinds. "walk" gives AnimKind::walk, while "Walk" or an empty string
// matches no row and gives nullopt.
std::optional<AnimKind> fromString(std::string_view s) {
    for (AnimKind k : allCases)
        if (row(k).raw == s)
            return k;
    return std::nullopt;
}

std::string_view displayName(AnimKind k) {
    return row(k).label;
}
// Rates may be fractional: 1.2 for sleep holds each frame for about 0.83 seconds.
double defaultFPS(AnimKind k) {
    return row(k).fps;
}
bool loops(AnimKind k) {
    return row(k).loops;
}
// Derived from the fallback, so there is no second flag to keep in step: wag carries happy and
// counts as dog-only, walk carries none.
bool isDogOnly(AnimKind k) {
    return row(k).dogFallback.has_value();
}
std::optional<AnimKind> dogFallback(AnimKind k) {
    return row(k).dogFallback;
}

} // namespace px::anim
