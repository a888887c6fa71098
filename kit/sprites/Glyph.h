#pragma once
#include "kit/sprites/PixelCanvas.h"
#include "kit/sprites/RGBA.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace px {

// The tiny pixel pictures shown beside the pets: hearts, sleep marks, food icons, dust, stink ...
enum class Glyph {
    heart,
    z,
    bang,
    fish,
    treat,
    drop,
    sand,
    kibble,
    sniff,
    dust,
    stink,
    chicken,
    steak,
    tunaCan,
    sausage,
    mouse,
    shrimp
};

namespace glyph {

inline constexpr std::array<Glyph, 17> allCases{
    Glyph::heart, Glyph::z,       Glyph::bang,    Glyph::fish,  Glyph::treat, Glyph::drop,
    Glyph::sand,  Glyph::kibble,  Glyph::sniff,   Glyph::dust,  Glyph::stink, Glyph::chicken,
    Glyph::steak, Glyph::tunaCan, Glyph::sausage, Glyph::mouse, Glyph::shrimp};
// The foods a pet can crave, in this order.
inline constexpr std::array<Glyph, 7> cravings{Glyph::fish,    Glyph::chicken, Glyph::steak, Glyph::tunaCan,
                                               Glyph::sausage, Glyph::mouse,   Glyph::shrimp};

std::string_view toString(Glyph g);
// The main colour ("X" in the art) as "#RRGGBB".
std::string_view mainColor(Glyph g);
// The art rows from the top, one character per pixel.
std::span<const std::string_view> rows(Glyph g);
// The colour a character of the art stands for in this glyph; absent for a transparent pixel.
std::optional<RGBA> colorFor(Glyph g, char c);

// The dark outline every glyph gets.
inline constexpr RGBA outlineColor{40, 28, 40, 255};

// The glyph drawn inside a one-pixel margin and outlined: (longest row + 2) x (rows + 2).
PixelCanvas canvas(Glyph g);

} // namespace glyph
} // namespace px
