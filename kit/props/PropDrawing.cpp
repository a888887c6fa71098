#include "kit/props/PropDrawing.h"

#include <cmath>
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

bool inEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

RGBA kibble(int x, int y) {
    static const RGBA tones[] = {hex("#8B5A2B"), hex("#B07A3E"), hex("#5E3A1A"), hex("#9C6832")};
    return tones[std::size_t((x * 3 + y * 5 + (x / 2) * y) % 4)];
}

// fill: 0 empty, 1 half, 2 full
PixelCanvas bowl(const BowlLook& look, int fill) {
    int w = look.width, h = look.height;
    PixelCanvas c(w, h);
    double cx = (w - 1) / 2.0;
    double rimY = 6.5;
    double outerRx = w / 2.0 - 1.5, outerRy = 2.6;
    double innerRx = outerRx - 2.2, innerRy = 1.7;
    int bottom = h - 2;
    // the body: widest under the rim, narrowing to a foot
    for (int y = int(rimY); y <= bottom; ++y) {
        double t = (y - rimY) / (bottom - rimY);
        double hw = outerRx - 3.5 * t;
        for (int x = 0; x < w; ++x) {
            double d = x - cx;
            if (std::fabs(d) > hw)
                continue;
            RGBA col = look.body;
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
            if (!inEllipse(x, y, cx, 13, 12.5, 3.6))
                continue;
            bool inside = inEllipse(x, y, cx, 12.8, 10.2, 2.4);
            RGBA col = look.body;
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

} // namespace

bool draws(std::string_view name) {
    return bowlLook(name) || fountainLook(name) || name == "litter";
}

std::optional<std::vector<PixelCanvas>> frames(std::string_view name) {
    if (auto look = bowlLook(name))
        return std::vector<PixelCanvas>{bowl(*look, 0), bowl(*look, 1), bowl(*look, 2)};
    if (auto look = fountainLook(name)) {
        std::vector<PixelCanvas> out{fountain(*look, -1)};
        for (int p = 0; p < 4; ++p)
            out.push_back(fountain(*look, p));
        return out;
    }
    if (name == "litter")
        return std::vector<PixelCanvas>{litter()};
    return std::nullopt;
}

} // namespace px::PropDrawing
