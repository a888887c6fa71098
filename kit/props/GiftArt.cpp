/*
 * Paints small gift pictures from letter grids and hands them out as cached bitmaps. image() looks
 * in its cache first and on a miss lets paint() walk the grid from rows(), asking color() for each
 * letter in the current month. The month can be passed to paint() and color(), so they do not
 * depend on the clock, while image() takes it from local time. The cache and the counter are plain
 * statics without a lock.
 */
#include "kit/props/GiftArt.h"

#include <ctime>
#include <map>
#include <string>

namespace px::GiftArt {

namespace {

struct Ink {
    char letter;
    const char* hex;
};

// Just the leaf looks at the month: 9 to 11 give the orange pair, any other number the green one.
// A letter used in a grid but left out here becomes a hole in the picture.
std::vector<Ink> palette(GiftKind kind, int month) {
    switch (kind) {
    case GiftKind::leaf:
        if (month >= 9 && month <= 11)
            return {{'X', "#D9822B"}, {'h', "#9E5418"}};
        return {{'X', "#6FAE4A"}, {'h', "#4E7F32"}};
    case GiftKind::feather:
        return {{'X', "#E9E4DA"}, {'h', "#9B8F80"}};
    case GiftKind::bottleCap:
        return {{'X', "#C9302C"}, {'h', "#E8E2D8"}, {'o', "#2B5FA8"}};
    case GiftKind::daisy:
        return {{'w', "#FAF7EF"}, {'Y', "#F2C230"}, {'g', "#5E9E45"}};
    case GiftKind::toyMouse:
        return {{'X', "#B8A48C"}, {'e', "#F2A0B0"}, {'o', "#28303C"}, {'t', "#E8DCC4"}};
    case GiftKind::pinecone:
        return {{'X', "#8A5A2E"}, {'h', "#5E3A1C"}, {'g', "#5E9E45"}};
    case GiftKind::snailShell:
        return {{'X', "#D9A35B"}, {'h', "#A8682E"}, {'o', "#6E4320"}};
    case GiftKind::button:
        return {{'X', "#3F6FB8"}, {'h', "#5C8BD6"}, {'o', "#22406E"}};
    case GiftKind::sock:
        return {{'w', "#F4F1EA"}, {'R', "#D9534F"}};
    case GiftKind::marble:
        return {{'X', "#4FA3C7"}, {'h', "#A9DDF0"}, {'w', "#FFFFFF"}, {'b', "#2E6F9E"}};
    }
    return {};
}

int currentMonth() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon runs from 0 to 11, while the palette and the weights of the gifts count months from
    // 1.
    return local.tm_mon + 1;
}

} // namespace

const std::vector<std::string_view>& rows(GiftKind kind) {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A kind without an entry makes at() throw, so a new kind needs its grid here as well
    // as its palette.
    static const std::map<GiftKind, std::vector<std::string_view>> art{
        {GiftKind::leaf,
         {"......XX", "....XXXX", "..XXXhXX", ".XXXhXXX", ".XXhXXX.", "XXhXXX..", "Xh.XX...", "h......."}},
        {GiftKind::feather,
         {".......XX", "......XXX", ".....XXhX", "....XXhX.", "...XXhX..", "..XXhX...", ".XXhX....",
          "..h......", ".h......."}},
        {GiftKind::bottleCap, {".X.X.X.", "XXXXXXX", ".XhhhX.", "XXhohXX", ".XhhhX.", "XXXXXXX", ".X.X.X."}},
        {GiftKind::daisy,
         {"..w.w..", ".wwwww.", "wwwYwww", ".wYYYw.", "wwwYwww", ".wwwww.", "..wgw..", "...g...", "..gg..."}},
        {GiftKind::toyMouse, {"..ee......", ".eeXX.....", "XoXXXXX...", "XXXXXXXttt", ".........t"}},
        {GiftKind::pinecone, {"...g...", "..XhX..", ".XhXhX.", ".hXhXh.", ".XhXhX.", "..XhX..", "...X..."}},
        {GiftKind::snailShell,
         {"..XXXX..", ".XhhhhX.", "XhXXXhX.", "XhXohXhX", "XhXXhXhX", ".XhhhXX.", "..XXXX.."}},
        {GiftKind::button, {".XXXXX.", "XhhhhhX", "XhohohX", "XhhhhhX", "XhohohX", "XhhhhhX", ".XXXXX."}},
        {GiftKind::sock,
         {"wwwwww...", "RRRRRR...", "wwwwww...", "RRRRRR...", "wwwwwww..", "RRRRRRRR.", ".wwwwwwww",
          "..RRRRRR."}},
        {GiftKind::marble, {"..XXX..", ".XhhXX.", "XhwXbXX", "XXXbbXX", "XXbbXXX", ".XXXXX.", "..XXX.."}},
    };
    return art.at(kind);
}

std::optional<RGBA> color(char letter, GiftKind kind, int month) {
    // The dot is in no palette and so falls through to nothing, which paint() takes as a pixel to
    // leave clear.
    for (const Ink& ink : palette(kind, month))
        if (ink.letter == letter)
            return RGBA::fromHex(ink.hex);
    return std::nullopt;
}

PixelCanvas paint(GiftKind kind, bool silhouette, int month) {
    const auto& art = rows(kind);
    std::size_t longest = 0;
    for (auto r : art)
        longest = std::max(longest, r.size());
    // The two extra columns and rows leave room for the outline on all sides: the 8 by 8 leaf gets
    // a 10 by 10 canvas. Taking the longest row lets rows differ in length.
    PixelCanvas c(int(longest) + 2, int(art.size()) + 2);
    for (std::size_t r = 0; r < art.size(); ++r)
        for (std::size_t i = 0; i < art[r].size(); ++i)
            if (auto colour = color(art[r][i], kind, month))
                c.set(int(i) + 1, int(r) + 1, silhouette ? RGBA{150, 140, 130, 90} : *colour);
    if (!silhouette)
        c.addOutline(RGBA{40, 28, 40, 255});
    return c;
}

namespace {
int paintedCount = 0;
}

PixelImagePtr image(GiftKind kind, bool silhouette) {
    // A leaf painted in October keeps its autumn colours until the program ends.
    static std::map<std::string, PixelImagePtr> cache;
    std::string key(giftKind::toString(kind));
    // The suffix keeps the two pictures of a kind apart, as in "leaf" and "leaf-s".
    if (silhouette)
        key += "-s";
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    PixelImagePtr made = paint(kind, silhouette, currentMonth()).makeImage();
    // Counts the painting even when no bitmap came of it. Such a failure is not cached, so the
    // next call paints and counts again.
    ++paintedCount;
    if (made)
        cache.emplace(key, made);
    return made;
}

int painted() {
    return paintedCount;
}

} // namespace px::GiftArt
