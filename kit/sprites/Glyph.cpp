/*
 * Holds the glyphs as rows of characters and turns them into small outlined canvases. The table is
 * indexed by the enum's value; colorFor() translates one character into a colour, and canvas()
 * applies it to each character of the rows before adding the outline.
 */
#include "kit/sprites/Glyph.h"

#include <algorithm>

namespace px::glyph {

namespace {

// The rows array has a fixed size, so rowCount tells how many entries are used; the rest are empty
// views. It must match the rows given, or canvas() loses rows at the bottom or gains blank ones.
struct Art {
    std::string_view name;
    std::string_view main;
    std::array<std::string_view, 7> rows;
    std::size_t rowCount;
};

// In declaration order of Glyph.
constexpr std::array<Art, 17> arts{{
    {"heart", "#FF6B8B", {".XX.XX.", "XXXXXXX", "XXXXXXX", ".XXXXX.", "..XXX..", "...X..."}, 6},
    {"z", "#DDE8FF", {"XXXX", "..X.", ".X..", "XXXX"}, 4},
    {"bang", "#FFD84A", {"X", "X", "X", "X", ".", "X"}, 6},
    {"fish", "#A9CDEB", {"...XX...X", ".XXXXX.XX", "XoXXXXXXX", ".XXXXX.XX", "...XX...X"}, 5},
    {"treat", "#B8743A", {".hhX.X", "XXXXXX", "oXXX.X"}, 3},
    {"drop", "#8FCBF2", {".X.", "XXX", "XXX"}, 3},
    {"sand", "#D9C49A", {"XX"}, 1},
    {"kibble", "#8A5A32", {"hX", "XX"}, 2},
    {"sniff", "#D7DEE8", {".X.X", "X.X."}, 2},
    {"dust", "#B5ADA2", {"XX"}, 1},
    {"stink", "#9CC25A", {"X.", ".X", "X.", ".X", "X."}, 5},
    {"chicken",
     "#D98A3D",
     {"......w.w", ".......ww", "..XXX.w..", ".XhXXow..", "XhXXXX...", "XXXXXo...", ".XXoo...."},
     7},
    {"steak", "#C8423A", {".fffffff.", "fXXXwXXXf", "fXXXwwXXf", "fXXwwXXXf", ".fXXXXXf.", "..fffff.."}, 6},
    {"tunaCan", "#4F8FD6", {".sssssss.", "sssssssss", "XXXXXXXXX", "XXwwwXwXX", "XXXXXXXXX", ".sssssss."}, 6},
    {"sausage", "#C65B3A", {"k.......", ".XXXXXX.", "XhhhhhXX", "XXXXXXXo", ".XXXXXo.", ".......k"}, 6},
    {"mouse", "#9AA0A8", {"..ee......", ".eeXX.....", "XoXXXXX...", "XXXXXXXttt", ".p..p....."}, 5},
    {"shrimp", "#F08A5D", {"..XXXX..", ".XhXXXX.", "XX...oX.", "X.....tt", "XX....t.", ".XXX...."}, 6},
}};

// No range check: a new Glyph needs its entry at the same position in the table, otherwise glyphs
// get each other's art or the index runs past the end.
const Art& art(Glyph g) {
    return arts[static_cast<std::size_t>(g)];
}

} // namespace

std::string_view toString(Glyph g) {
    return art(g).name;
}
std::string_view mainColor(Glyph g) {
    return art(g).main;
}
// The span points into the constant table, so it stays valid for the whole run.
std::span<const std::string_view> rows(Glyph g) {
    return {art(g).rows.data(), art(g).rowCount};
}

// A letter's colour can depend on the glyph: 'h' is one shade in the chicken, another in the
// sausage, and a shared default in the kibble.
std::optional<RGBA> colorFor(Glyph g, char c) {
    auto hex = [](std::string_view h) { return std::optional<RGBA>(RGBA::fromHex(h)); };
    switch (c) {
    case 'X':
        return hex(mainColor(g));
    case 'o':
        return hex(g == Glyph::treat     ? "#7A4520"
                   : g == Glyph::chicken ? "#A85E22"
                   : g == Glyph::sausage ? "#8E3A22"
                                         : "#28303C");
    case 'h':
        return hex(g == Glyph::chicken   ? "#F2B66B"
                   : g == Glyph::sausage ? "#E58A6A"
                   : g == Glyph::shrimp  ? "#FFC2A0"
                                         : "#E2A766");
    case 'w':
        return hex("#F6F1E7");
    case 'f':
        return hex("#F3D9C4");
    case 's':
        return hex("#C9D1D9");
    case 'k':
        return hex("#E8DCC4");
    case 't':
        if (g == Glyph::shrimp)
            return hex("#E0663A");
        if (g == Glyph::mouse)
            return hex("#F2A0B0");
        // In other glyphs this letter is transparent, so new art using it needs a case here first.
        return std::nullopt;
    case 'e':
    case 'p':
        if (g == Glyph::mouse)
            return hex("#F2A0B0");
        return std::nullopt;
    // The dots of the art end up here.
    default:
        return std::nullopt;
    }
}

PixelCanvas canvas(Glyph g) {
    const auto lines = rows(g);
    std::size_t longest = 0;
    for (auto line : lines)
        longest = std::max(longest, line.size());
    // Two extra columns and rows make room for the outline: the heart, 7 wide and 6 high, gets a 9
    // x 8 canvas.
    PixelCanvas c(static_cast<int>(longest) + 2, static_cast<int>(lines.size()) + 2);
    // Each row is read to its own length, so a shorter one is left-aligned and its remainder stays
    // transparent. The offset of 1 keeps the art off the margin.
    for (std::size_t r = 0; r < lines.size(); ++r)
        for (std::size_t k = 0; k < lines[r].size(); ++k)
            if (auto colour = colorFor(g, lines[r][k]))
                c.set(static_cast<int>(k) + 1, static_cast<int>(r) + 1, *colour);
    c.addOutline(outlineColor);
    return c;
}

} // namespace px::glyph
