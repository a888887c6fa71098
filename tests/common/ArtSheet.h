#pragma once
#include "kit/sprites/PixelCanvas.h"

#include <algorithm>
#include <vector>

namespace px::test {

// Pictures laid out row by row on a warm desktop grey, 4 pixels apart, then scaled by three so
// that one art pixel is three screen pixels: a sheet to look at.
inline PixelCanvas artSheet(const std::vector<std::vector<PixelCanvas>>& rows) {
    int width = 0, height = 0;
    for (const auto& row : rows) {
        int w = 4, h = 0;
        for (const auto& c : row) {
            w += c.width() + 4;
            h = std::max(h, c.height());
        }
        width = std::max(width, w);
        height += h + 4;
    }
    PixelCanvas sheet(width, height + 4);
    sheet.fill(RGBA{0x6E, 0x6A, 0x78, 255});
    int y = 4;
    for (const auto& row : rows) {
        int x = 4, h = 0;
        for (const auto& c : row) {
            sheet.blit(c, x, y);
            x += c.width() + 4;
            h = std::max(h, c.height());
        }
        y += h + 4;
    }
    return sheet.scaled(3);
}

} // namespace px::test
