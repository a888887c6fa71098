#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace px {

// The fixed animation kinds. The raw value (toString) is the case name; it names custom and dog strip
// files ("<raw>.png"), keys "sprite.json" and "animations.json", and appears in the debug log.
enum class AnimKind : std::uint8_t {
    idle,
    lookAround,
    walk,
    run,
    loaf,
    sleep,
    stretch,
    groom,
    yawn,
    happy,
    meow,
    crouch,
    jump,
    fall,
    dragged,
    climb,
    eat,
    knead,
    groomLeg,
    arch,
    swat,
    dig,
    squat,
    slide,
    struggle,
    leapUp,
    leapDown,
    roll,
    hang,
    // Dogs only from here on.
    wag,
    pant,
    sniff,
    carry,
    beg,
    shake,
    waitDoor,
    catchBall,
};

namespace anim {

inline constexpr std::size_t kindCount = 37;
inline constexpr std::size_t catKindCount = 29;

// All kinds in declaration order.
inline constexpr std::array<AnimKind, kindCount> allCases{
    AnimKind::idle,     AnimKind::lookAround, AnimKind::walk,  AnimKind::run,      AnimKind::loaf,
    AnimKind::sleep,    AnimKind::stretch,    AnimKind::groom, AnimKind::yawn,     AnimKind::happy,
    AnimKind::meow,     AnimKind::crouch,     AnimKind::jump,  AnimKind::fall,     AnimKind::dragged,
    AnimKind::climb,    AnimKind::eat,        AnimKind::knead, AnimKind::groomLeg, AnimKind::arch,
    AnimKind::swat,     AnimKind::dig,        AnimKind::squat, AnimKind::slide,    AnimKind::struggle,
    AnimKind::leapUp,   AnimKind::leapDown,   AnimKind::roll,  AnimKind::hang,     AnimKind::wag,
    AnimKind::pant,     AnimKind::sniff,      AnimKind::carry, AnimKind::beg,      AnimKind::shake,
    AnimKind::waitDoor, AnimKind::catchBall};
// The cat kinds (all but the dog-only ones), in the same order.
inline constexpr std::array<AnimKind, catKindCount> catCases{
    AnimKind::idle,   AnimKind::lookAround, AnimKind::walk,  AnimKind::run,      AnimKind::loaf,
    AnimKind::sleep,  AnimKind::stretch,    AnimKind::groom, AnimKind::yawn,     AnimKind::happy,
    AnimKind::meow,   AnimKind::crouch,     AnimKind::jump,  AnimKind::fall,     AnimKind::dragged,
    AnimKind::climb,  AnimKind::eat,        AnimKind::knead, AnimKind::groomLeg, AnimKind::arch,
    AnimKind::swat,   AnimKind::dig,        AnimKind::squat, AnimKind::slide,    AnimKind::struggle,
    AnimKind::leapUp, AnimKind::leapDown,   AnimKind::roll,  AnimKind::hang};

std::string_view toString(AnimKind k);
// Exact, case-sensitive match of a raw value.
std::optional<AnimKind> fromString(std::string_view s);
// The German label of the animation picker and of "animations.json".
std::string_view displayName(AnimKind k);
// Frames per second, used only where a strip brings no timing of its own.
double defaultFPS(AnimKind k);
bool loops(AnimKind k);
bool isDogOnly(AnimKind k);
// The cat kind whose frames a dog-only kind borrows; absent for cat kinds.
std::optional<AnimKind> dogFallback(AnimKind k);

} // namespace anim
} // namespace px
