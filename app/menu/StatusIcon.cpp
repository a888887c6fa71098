#include "app/menu/StatusIcon.h"

#include <array>
#include <string_view>

namespace px {

namespace {
// Top row first; "X" is a coloured pixel. Ears in rows 0 to 2, the eyes are the two holes of rows 5
// and 6, the nose the hole in row 8.
constexpr std::array<std::string_view, StatusIcon::height> art{
    ".X..........X.", //
    ".XX........XX.", //
    ".XXX......XXX.", //
    ".XXXXXXXXXXXX.", //
    "XXXXXXXXXXXXXX", //
    "XXX..XXXX..XXX", //
    "XXX..XXXX..XXX", //
    "XXXXXXXXXXXXXX", //
    "XXXXXX..XXXXXX", //
    ".XXXXXXXXXXXX.", //
    "..XXXXXXXXXX..", //
    "....XXXXXX....", //
};
} // namespace

PixelCanvas StatusIcon::canvas(RGBA colour) {
    PixelCanvas c(width, height);
    for (int y = 0; y < height; ++y) {
        const auto row = art[std::size_t(y)];
        for (int x = 0; x < int(row.size()) && x < width; ++x) {
            if (row[std::size_t(x)] == 'X')
                c.set(x, y, colour);
        }
    }
    return c;
}

} // namespace px
