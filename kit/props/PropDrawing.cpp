/*
 * Draws bowls, fountains, a litter box, a ball and a dust cloud pixel by pixel, with no image
 * files. frames() looks the name up, takes the colours from a look where the item has variants,
 * and calls the painter once per state or animation step. The painters work from back to front,
 * later shapes covering earlier ones, and add the outline last so that it follows the finished
 * shape. The patterns come from arithmetic on coordinates and the frame number, not from chance,
 * so a given frame comes out the same each time.
 */
#include "kit/props/PropDrawing.h"

#include <cmath>
#include <iterator>
#include <string>

namespace px::PropDrawing {

namespace {

const RGBA outline{0x28, 0x22, 0x2C, 255};

RGBA hex(const char* s) {
    return RGBA::fromHex(s);
}

struct BowlLook {
    int width, height;
    RGBA body, shade, light, inner, rim;
    enum class Mark { none, paw, bone, shine } mark;
};

std::optional<BowlLook> bowlLook(std::string_view name) {
    if (name == "bowl")
        return BowlLook{32,
                        16,
                        hex("#8FB0E0"),
                        hex("#6F8FC4"),
                        hex("#B8CFF0"),
                        hex("#4F6C9E"),
                        hex("#D6E4F7"),
                        BowlLook::Mark::none};
    if (name == "bowl-rosa")
        return BowlLook{32,
                        16,
                        hex("#E8A0B4"),
                        hex("#C97D94"),
                        hex("#F5C6D3"),
                        hex("#9C5A6E"),
                        hex("#FBE0E8"),
                        BowlLook::Mark::paw};
    if (name == "dogbowl-steel")
        return BowlLook{38,
                        17,
                        hex("#B8BEC6"),
                        hex("#8A929C"),
                        hex("#E2E6EA"),
                        hex("#6A727C"),
                        hex("#F0F2F4"),
                        BowlLook::Mark::shine};
    if (name == "dogbowl-red")
        return BowlLook{38,
                        17,
                        hex("#C8423C"),
                        hex("#9C2F2B"),
                        hex("#E07068"),
                        hex("#7A2420"),
                        hex("#EE9A94"),
                        BowlLook::Mark::bone};
    return std::nullopt;
}

// Points on the edge count as inside. The radii divide, so neither may be 0.
bool inEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

RGBA kibble(int x, int y) {
    static const RGBA tones[] = {hex("#8B5A2B"), hex("#B07A3E"), hex("#5E3A1A"), hex("#9C6832")};
    // Mixes the coordinates into one of four tones without visible rows: (10, 6) gives 30 + 30 +
    // 30 = 90, and 90 % 4 = 2 picks the third. Coordinates must not be negative, or the index
    // would leave the array.
    return tones[std::size_t((x * 3 + y * 5 + (x / 2) * y) % 4)];
}

// fill: 0 empty, 1 half, 2 full
PixelCanvas bowl(const BowlLook& look, int fill) {
    int w = look.width, h = look.height;
    PixelCanvas c(w, h);
    // Pixel centres lie on whole numbers, so the middle of an even width falls between two
    // columns: 15.5 for a bowl 32 wide.
    double cx = (w - 1) / 2.0;
    double rimY = 6.5;
    double outerRx = w / 2.0 - 1.5, outerRy = 2.6;
    double innerRx = outerRx - 2.2, innerRy = 1.7;
    int bottom = h - 2;
    // the body: widest under the rim, narrowing to a foot
    for (int y = int(rimY); y <= bottom; ++y) {
        // `t` runs from just under 0 at the rim to 1 at the foot, taking 3.5 pixels off the half
        // width: from about 14.7 down to 11 for the 32 wide bowl.
        double t = (y - rimY) / (bottom - rimY);
        double hw = outerRx - 3.5 * t;
        for (int x = 0; x < w; ++x) {
            double d = x - cx;
            if (std::fabs(d) > hw)
                continue;
            RGBA col = look.body;
            // The light comes from the left: the right part beyond 45 percent of the half width is
            // shaded, and a thin line just inside the left edge is bright except in the two lowest
            // rows.
            if (d > hw * 0.45)
                col = look.shade;
            else if (d < -hw + 2.2 && d > -hw + 0.8 && y < bottom - 1)
                col = look.light;
            if (y == bottom)
                col = look.shade;
            c.set(x, y, col);
        }
    }
    // the rim and the opening
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!inEllipse(x, y, cx, rimY, outerRx, outerRy))
                continue;
            // The opening sits 0.2 higher than the rim, which leaves the front of the rim a little
            // thicker than the back.
            bool opening = inEllipse(x, y, cx, rimY - 0.2, innerRx, innerRy);
            c.set(x, y, opening ? look.inner : look.rim);
        }
    // the floor of the empty bowl catches a little light
    for (int x = 0; x < w; ++x)
        if (inEllipse(x, rimY + 0.6, cx, rimY + 0.4, innerRx * 0.55, 0.7) &&
            c.at(x, int(rimY + 0.6)) == look.inner)
            c.set(x, int(rimY + 0.6), look.inner.lighter(0.18));
    if (fill >= 1) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool opening = inEllipse(x, y, cx, rimY - 0.2, innerRx, innerRy);
                // Half full starts at row 6, so the back of the opening above it stays dark and
                // the food looks lower.
                if (opening && (fill == 2 || y >= int(rimY)))
                    c.set(x, y, kibble(x, y));
            }
    }
    if (fill == 2) {
        // a heap above the rim
        for (int y = 0; y <= int(rimY); ++y)
            for (int x = 0; x < w; ++x)
                if (inEllipse(x, y, cx, rimY - 0.5, innerRx - 1.5, 3.6) && y >= 2)
                    c.set(x, y, kibble(x, y));
    }
    // lround takes the half upward, so the mark is centred on column 16 of the 32 wide bowl and 19
    // of the 38 wide one. The marks reach down to row 13 at most, inside the body of both sizes.
    int mid = int(std::lround(cx));
    int my = int(rimY) + 4;
    switch (look.mark) {
    case BowlLook::Mark::paw: {
        RGBA m = RGBA::white;
        c.set(mid - 2, my, m);
        c.set(mid, my - 1, m);
        c.set(mid + 2, my, m);
        for (int x = mid - 1; x <= mid + 1; ++x) {
            c.set(x, my + 2, m);
            c.set(x, my + 3, m);
        }
        break;
    }
    case BowlLook::Mark::bone: {
        RGBA m = RGBA::white;
        for (int x = mid - 3; x <= mid + 3; ++x)
            c.set(x, my + 1, m);
        for (int dy : {0, 2}) {
            c.set(mid - 4, my + dy, m);
            c.set(mid + 4, my + dy, m);
        }
        break;
    }
    case BowlLook::Mark::shine:
        for (int x = mid - 8; x <= mid + 6; x += 2)
            c.set(x, my + 2, look.light);
        break;
    case BowlLook::Mark::none:
        break;
    }
    c.addOutline(outline);
    return c;
}

struct FountainLook {
    RGBA body, shade, light;
};

std::optional<FountainLook> fountainLook(std::string_view name) {
    if (name == "fountain")
        return FountainLook{hex("#EEF2F6"), hex("#C2CCD8"), hex("#FFFFFF")};
    if (name == "fountain-mint")
        return FountainLook{hex("#BFE8D6"), hex("#8FCBB2"), hex("#E4F7EE")};
    return std::nullopt;
}

// phase: -1 stopped, else 0...3
PixelCanvas fountain(const FountainLook& look, int phase) {
    const int w = 30, h = 28;
    PixelCanvas c(w, h);
    const RGBA water = hex("#5DA9E9"), waterLight = hex("#9FD3F7"), waterDeep = hex("#3F86C8");
    double cx = 14.5;
    // the base: a round body standing on the floor
    for (int y = 14; y <= 26; ++y) {
        // The body keeps a half width of 10.5 at the top and then loses 0.12 per row, down to 9.3
        // on the floor.
        double hw = y < 16 ? 10.5 : 10.5 - (y - 16) * 0.12;
        for (int x = 0; x < w; ++x) {
            double d = x - cx;
            if (std::fabs(d) > hw)
                continue;
            RGBA col = d > hw * 0.4 ? look.shade : look.body;
            if (d < -hw + 2 && d > -hw + 0.6)
                col = look.light;
            if (y == 26)
                col = look.shade;
            c.set(x, y, col);
        }
    }
    // a seam between the basin and the body
    for (int x = 5; x <= 24; ++x)
        if (c.at(x, 19).isVisible())
            c.set(x, 19, look.shade);
    // the basin: a rim around the water
    for (int y = 8; y <= 17; ++y)
        for (int x = 0; x < w; ++x) {
            // The basin is wider than the base and is drawn after it, so it covers the top of the
            // body.
            if (!inEllipse(x, y, cx, 13, 12.5, 3.6))
                continue;
            bool inside = inEllipse(x, y, cx, 12.8, 10.2, 2.4);
            RGBA col = look.body;
            // The bright diagonals sit where x + y + phase divides by 5, so each step of the phase
            // moves them one pixel to the left. Stopped water is one flat dark colour.
            if (inside)
                col = phase < 0 ? waterDeep : ((x + y + phase) % 5 == 0 ? waterLight : water);
            c.set(x, y, col);
        }
    // the spout in the middle
    for (int y = 7; y <= 12; ++y)
        for (int x = 13; x <= 16; ++x)
            c.set(x, y, x == 16 ? look.shade : look.body);
    if (phase >= 0) {
        // the bubbling dome over the spout
        for (int y = 2; y <= 7; ++y)
            for (int x = 0; x < w; ++x)
                if (inEllipse(x, y, cx, 6.5, 3.2 + (phase % 2) * 0.6, 4.2))
                    c.set(x, y, (x + phase) % 3 == 0 ? waterLight : water);
        // drops falling into the basin on both sides
        for (int k = 0; k < 2; ++k) {
            // The two drops are half a cycle apart: in phase 0 they are at rows 4 and 8, in phase
            // 1 at 6 and 10, in phase 2 at 8 and 4. They drift outward as they fall, so at row 10
            // the columns are 6 and 23.
            int y = 4 + ((phase + k * 2) % 4) * 2;
            c.set(8 - (y - 4) / 3, y, waterLight);
            c.set(21 + (y - 4) / 3, y, water);
        }
        // ripples
        for (int x = 6 + phase; x < 24; x += 5)
            c.set(x, 13, waterLight);
    }
    c.addOutline(outline);
    return c;
}

PixelCanvas litter() {
    const int w = 86, h = 26;
    PixelCanvas c(w, h);
    const RGBA plastic = hex("#B9BEC8"), plasticDark = hex("#9EA4B0"), plasticLight = hex("#D5D9E0");
    const RGBA sand = hex("#E4D3A8"), grain = hex("#CDB98A"), grainLight = hex("#F0E4C4");
    // the far rim
    for (int y = 3; y <= 5; ++y)
        for (int x = 4 + (5 - y); x <= 81 - (5 - y); ++x)
            c.set(x, y, y == 3 ? plasticLight : plastic);
    // the sand
    for (int y = 6; y <= 15; ++y)
        for (int x = 3; x <= 82; ++x) {
            RGBA col = sand;
            // Two unrelated remainders scatter the grains; where both match, the dark one wins.
            // (3, 6) gives 21 + 78 = 99, which divides by 11, so it is dark.
            if ((x * 7 + y * 13) % 11 == 0)
                col = grain;
            else if ((x * 5 + y * 3) % 17 == 0)
                col = grainLight;
            c.set(x, y, col);
        }
    // the side walls
    for (int y = 4; y <= 16; ++y) {
        c.set(1, y, plastic);
        c.set(2, y, plastic);
        c.set(83, y, plasticDark);
        c.set(84, y, plasticDark);
    }
    // the front wall
    for (int y = 16; y <= 24; ++y)
        for (int x = 1; x <= 84; ++x) {
            RGBA col = plastic;
            if (y == 16)
                col = plasticLight;
            else if (y >= 22 || x >= 78)
                col = plasticDark;
            c.set(x, y, col);
        }
    c.addOutline(outline);
    return c;
}

// The dogs' red rubber ball: a disc lit from the top left, with a pale band around it.
PixelCanvas ball() {
    const int w = 10, h = 10;
    PixelCanvas c(w, h);
    const RGBA body = hex("#C8423C"), shade = hex("#9C2F2B"), light = hex("#EE9A94"), band = hex("#F3E3C3");
    // A radius of 4.1 round 4.5 fills columns and rows 1 to 8 and leaves a clear pixel all round
    // for the outline.
    const double cx = 4.5, cy = 4.5, r = 4.1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy > r * r)
                continue;
            RGBA col = body;
            // The shade is tested before the band, so the band goes dark on the right: on row 5 it
            // ends at column 6.
            if (dx + dy > 2.6)
                col = shade;
            else if (y == 5 || (y == 4 && (x == 1 || x == 8)))
                col = band;
            c.set(x, y, col);
        }
    c.set(3, 2, light);
    c.set(2, 3, light);
    c.set(3, 3, light.lighter(0.4));
    c.addOutline(outline);
    return c;
}

// One frame of the dust cloud of a brawl: round puffs that swell and shrink from frame to frame,
// with a paw, a tail and stars poking out of it on different sides.
PixelCanvas cloud(int frame) {
    const int w = 96, h = 72;
    PixelCanvas c(w, h);
    const RGBA body = hex("#D8D0C4"), light = hex("#F1ECE4"), shade = hex("#B3A897"), seam = hex("#9C907E");
    const RGBA fur = hex("#8A7F76"), furDark = hex("#675D56"), star = hex("#F4D03F"),
               starDark = hex("#D9A21B");
    struct Puff {
        double x, y, r;
    };
    // Offsets from the middle of the cloud, each with a radius. The order counts, since later
    // puffs are laid over earlier ones.
    static constexpr Puff puffs[] = {{0, 2, 19},   {-25, 6, 13}, {-14, -11, 15}, {7, -15, 16},
                                     {26, -3, 14}, {21, 14, 12}, {-3, 16, 14},   {-24, 17, 10}};
    const double cx = 47.5, cy = 38;
    const double turn = frame * 0.35;
    std::vector<Puff> here;
    for (std::size_t i = 0; i < std::size(puffs); ++i) {
        const Puff& p = puffs[i];
        // The outer puffs turn by 0.0875 radians, about 5 degrees, per frame, while the first one
        // stays in the middle.
        double a = std::atan2(p.y, p.x) + (i == 0 ? 0 : turn * 0.25);
        double d = std::hypot(p.x, p.y);
        // Gives -1, 0 or 1, shifted from puff to puff, so neighbours in the list do not swell
        // together. In frame 0 the first puff shrinks from 19 to 18 and the third grows from 15 to
        // 16.
        double swell = double((int(i) + frame) % 3 - 1);
        here.push_back({cx + d * std::cos(a), cy + d * std::sin(a) * 0.9, p.r + swell});
    }
    auto inside = [](const Puff& p, double x, double y) {
        return (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) <= p.r * p.r;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Puff* in = nullptr;
            bool seamHere = false;
            for (const Puff& p : here)
                if (inside(p, x, y)) {
                    // the rim of a later puff laid over an earlier one draws their seam
                    double d = std::hypot(x - p.x, y - p.y);
                    if (in && d > p.r - 1.2)
                        seamHere = true;
                    // `in` is the puff that shades this pixel. A later puff takes over once the
                    // pixel lies more than 1.2 inside its edge; nearer the edge the earlier puff
                    // keeps it and the pixel is marked as seam.
                    if (!in || d < p.r - 1.2)
                        in = &p;
                }
            if (!in)
                continue;
            // Measured in radii of the chosen puff, so large and small puffs are lit from the top
            // left in the same proportion.
            double dx = (x - in->x) / in->r, dy = (y - in->y) / in->r;
            RGBA col = body;
            if (dx + dy < -0.85)
                col = light;
            else if (dx + dy > 0.75)
                col = shade;
            if (seamHere)
                col = seam;
            c.set(x, y, col);
        }
    // specks of dust in the cloud
    for (int y = 12; y < h - 8; ++y)
        for (int x = 10; x < w - 10; ++x)
            if ((x * 7 + y * 11 + frame * 5) % 53 == 0 && c.at(x, y) == body)
                c.set(x, y, shade);
    auto blob = [&](double bx, double by, double rx, double ry, RGBA col) {
        // The box is one pixel larger than the ellipse on each side to make up for the truncation
        // to int, and the bounds test cuts off what would leave the canvas.
        for (int y = int(by - ry) - 1; y <= int(by + ry) + 1; ++y)
            for (int x = int(bx - rx) - 1; x <= int(bx + rx) + 1; ++x)
                if (x >= 0 && y >= 0 && x < w && y < h && inEllipse(x, y, bx, by, rx, ry))
                    c.set(x, y, col);
    };
    // a paw sticking out, going round the cloud
    static constexpr double pawAt[][2] = {{14, 33}, {33, 13}, {81, 29}, {73, 57}};
    const auto& pa = pawAt[frame % 4];
    blob(pa[0], pa[1], 4.2, 3.4, fur);
    for (int t = -1; t <= 1; ++t)
        c.set(int(pa[0]) + 2 * t, int(pa[1]) + 2, furDark);
    // a tail on the other side
    static constexpr double tailAt[][2] = {{75, 25}, {82, 46}, {18, 50}, {22, 24}};
    const auto& ta = tailAt[frame % 4];
    for (int k = 0; k < 7; ++k) {
        // The tail grows away from the middle, leftward when its root lies left of column 48. It
        // climbs 0.8 per step up to k = 4, at -3.2, then sinks to -2.4 at k = 6, which bends the
        // dark tip down.
        double tx = ta[0] + (ta[0] < 48 ? -k : k) * 0.9, ty = ta[1] - k * 0.8 + (k > 4 ? (k - 4) * 1.2 : 0);
        blob(tx, ty, 1.6, 1.6, k == 6 ? furDark : fur);
    }
    // stars of the scuffle
    static constexpr int starAt[][2] = {{20, 10}, {70, 8}, {88, 62}, {8, 62}};
    for (int k = 0; k < 2; ++k) {
        // The step of 2 picks opposite corners: places 0 and 2 in even frames, 1 and 3 in odd
        // ones, so the stars jump to and fro.
        const auto& st = starAt[(frame + k * 2) % 4];
        for (int d = -2; d <= 2; ++d) {
            c.set(st[0] + d, st[1], star);
            c.set(st[0], st[1] + d, star);
        }
        c.set(st[0], st[1], starDark);
    }
    c.addOutline(outline);
    return c;
}

} // namespace

// Has to accept the same names as frames(), so a new item belongs in both.
bool draws(std::string_view name) {
    return bowlLook(name) || fountainLook(name) || name == "litter" || name == "ball" || name == "cloud";
}

std::optional<std::vector<PixelCanvas>> frames(std::string_view name) {
    if (auto look = bowlLook(name))
        return std::vector<PixelCanvas>{bowl(*look, 0), bowl(*look, 1), bowl(*look, 2)};
    if (auto look = fountainLook(name)) {
        // Index 0 is the stopped fountain, and phases 0 to 3 follow at indexes 1 to 4, so a
        // running fountain must leave out the first frame.
        std::vector<PixelCanvas> out{fountain(*look, -1)};
        for (int p = 0; p < 4; ++p)
            out.push_back(fountain(*look, p));
        return out;
    }
    if (name == "litter")
        return std::vector<PixelCanvas>{litter()};
    if (name == "ball")
        return std::vector<PixelCanvas>{ball()};
    if (name == "cloud") {
        std::vector<PixelCanvas> out;
        for (int f = 0; f < 4; ++f)
            out.push_back(cloud(f));
        return out;
    }
    return std::nullopt;
}

} // namespace px::PropDrawing
