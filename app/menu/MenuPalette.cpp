/*
 * Holds the panel's colours and works out those that depend on a tone or a pet. A colour stays a
 * pair of hex text and opacity for dark and light until resolve picks one side and makes an RGBA
 * of it. Tones come from one table; a pet's accent is either fixed or goes through derived, which
 * turns hex into hue, saturation and brightness, adjusts them and returns to hex through
 * hexFromHSB. The role constants hold strings and are built at program start, so static
 * initialisers in other source files must not rely on them.
 */
#include "app/menu/MenuPalette.h"

#include "kit/model/CatProfile.h"

#include <algorithm>
#include <cmath>

namespace px {

using Tone = StatusMenuModel::Tone;

namespace {
// All three run from 0 to 1; the hue is a fraction of a full turn, not degrees.
struct HSB {
    double h = 0, s = 0, b = 0;
};

// The strongest channel picks the third of the colour circle, the other two the place within it.
// For example, 255, 0, 128 gives about -0.5 in the red branch, -0.084 after the division by 6, and
// 0.916 once wrapped.
HSB toHSB(RGBA c) {
    const double r = c.r / 255.0, g = c.g / 255.0, bl = c.b / 255.0;
    const double mx = std::max({r, g, bl}), mn = std::min({r, g, bl});
    const double d = mx - mn;
    HSB out;
    out.b = mx;
    out.s = mx > 0 ? d / mx : 0;
    // A grey has no spread between its channels; skipping it avoids a division by zero and leaves
    // the hue at 0.
    if (d > 0) {
        double h;
        if (mx == r)
            h = std::fmod((g - bl) / d, 6.0);
        else if (mx == g)
            h = (bl - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
        // fmod keeps the sign of its first argument, so reds that lean towards blue arrive here
        // negative and need the extra turn.
        out.h = h < 0 ? h + 1 : h;
    }
    return out;
}

// The limits are applied before the cast, since converting a double outside 0...255 to a byte is
// undefined. 0.5 becomes 127.5 and rounds to 128.
std::uint8_t channel(double v) {
    const double scaled = std::round(v * 255); // halves away from zero
    return std::uint8_t(scaled < 0 ? 0 : scaled > 255 ? 255 : scaled);
}

// Filled by position in toneColours, so the field order must stay as it is: fill before ink, dark
// before light.
struct TonePair {
    const char* fillDark;
    const char* fillLight;
    const char* inkDark;
    const char* inkLight;
};

TonePair toneColours(Tone tone) {
    switch (tone) {
    case Tone::neutral:
        return {"#C9B6A8", "#7A6558", "#C9B6A8", "#7A6558"};
    case Tone::brand:
        return {"#FF9468", "#F07F55", "#FF9F78", "#BF4F25"};
    case Tone::hunger:
        return {"#FFA24A", "#F28C28", "#FFB066", "#B45309"};
    case Tone::thirst:
        return {"#5BB8F0", "#2F9BD6", "#7CC8F5", "#1D6FA5"};
    case Tone::sleep:
        return {"#A397F2", "#7B6CD9", "#B3A8F7", "#5B4BC4"};
    case Tone::laser:
        return {"#FF6369", "#E5484D", "#FF8589", "#C2322F"};
    case Tone::fresh:
        return {"#5CCB86", "#3FAF6A", "#7EDDA1", "#23804A"};
    }
    // Reached only by a value outside the named tones. The recursion ends at once because neutral
    // has its own case.
    return toneColours(Tone::neutral);
}
} // namespace

// The opacity comes from the shade and replaces whatever alpha fromHex set; 0.6 becomes 153.
RGBA DynamicColour::resolve(Appearance appearance) const {
    const Shade& s = appearance == Appearance::dark ? dark : light;
    RGBA c = RGBA::fromHex(s.hex);
    c.a = channel(s.alpha);
    return c;
}

DynamicColour MenuPalette::dyn(std::string dark, double darkAlpha, std::string light, double lightAlpha) {
    return {{std::move(dark), darkAlpha}, {std::move(light), lightAlpha}};
}

const DynamicColour MenuPalette::surfaceTint = dyn("#2A1E18", 0.6, "#FFF3E6", 0.72);
const DynamicColour MenuPalette::tile = dyn("#FFFFFF", 0.07, "#FFFFFF", 0.7);
const DynamicColour MenuPalette::tileHover = dyn("#FFFFFF", 0.12, "#FFFFFF", 0.95);
const DynamicColour MenuPalette::hairline = dyn("#FFFFFF", 0.09, "#000000", 0.07);
const DynamicColour MenuPalette::text = dyn("#F7EDE4", 1, "#2B1D16", 1);
const DynamicColour MenuPalette::text2 = dyn("#B8A598", 1, "#7A6558", 1);
const DynamicColour MenuPalette::brand = dyn("#FF9468", 1, "#F07F55", 1);
const DynamicColour MenuPalette::brandStrong = dyn("#FF9468", 1, "#BF4F25", 1);
const DynamicColour MenuPalette::onBrandStrong = dyn("#2B1208", 1, "#FFFFFF", 1);
const DynamicColour MenuPalette::headerTop = dyn("#5A3424", 0.55, "#FDD3A5", 0.55);
// Fully transparent in both appearances: the header's gradient fades out into the panel.
const DynamicColour MenuPalette::headerBottom = dyn("#3A2219", 0, "#F6A07D", 0);
const DynamicColour MenuPalette::skyTop = dyn("#1D3247", 1, "#DCEFFF", 1);
const DynamicColour MenuPalette::gardenBottom = dyn("#1E3A29", 1, "#E2F4D6", 1);
const DynamicColour MenuPalette::garden = dyn("#6CCB86", 1, "#3F9D5A", 1);
const DynamicColour MenuPalette::food = dyn("#E0A15C", 1, "#C7843F", 1);
const DynamicColour MenuPalette::amber = dyn("#FFB84A", 1, "#F5A524", 1);

DynamicColour MenuPalette::fill(Tone tone) {
    // Returning the constant keeps brand tiles in step with the brand role when that colour is
    // changed.
    if (tone == Tone::brand)
        return brand;
    const TonePair t = toneColours(tone);
    return dyn(t.fillDark, 1, t.fillLight, 1);
}

DynamicColour MenuPalette::ink(Tone tone) {
    const TonePair t = toneColours(tone);
    return dyn(t.inkDark, 1, t.inkLight, 1);
}

// Here the light opacity comes first, while dyn takes the dark side first, hence the crossed order
// in the calls below.
DynamicColour MenuPalette::accent(const CatProfile& profile, double alpha, double darkAlpha) {
    // Case matters: "Nelo" is somebody else's cat and gets a colour of its own.
    if (profile.id == "nelo")
        return dyn("#FFA36B", darkAlpha, "#EE8A4B", alpha);
    if (profile.id == "trixa")
        return dyn("#E07450", darkAlpha, "#A9472A", alpha);
    if (profile.id == "wumbi")
        return dyn("#F2C062", darkAlpha, "#D69E3A", alpha);
    // derived returns light before dark; swapping these names would exchange the two appearances.
    auto [light, dark] = derived(profile);
    return dyn(std::move(dark), darkAlpha, std::move(light), alpha);
}

std::pair<std::string, std::string> MenuPalette::derived(const CatProfile& profile) {
    HSB c = toHSB(RGBA::fromHex(profile.appearance.base));
    // A grey, white or black coat says little; the eyes give the pet its colour then.
    if (c.s < 0.2)
        c = toHSB(RGBA::fromHex(profile.appearance.eyes));
    // Only the hue survives unchanged. Saturation is held to 0.55...0.75 and the brightness is
    // replaced, so a saturation of 0.9 becomes 0.75. If the eyes are grey too, hue 0 with 0.55
    // gives a red.
    const double s = std::min(std::max(c.s, 0.55), 0.75);
    return {hexFromHSB(c.h, s, 0.85), hexFromHSB(c.h, s, 0.97)};
}

// Subtracting the floor wraps any hue into one turn, so 1.25 counts as 0.25. Hue 0.5, saturation
// 0.5 and brightness 1 land in sector 3 with f = 0 and give 128, 255, 255.
std::string MenuPalette::hexFromHSB(double hue, double saturation, double brightness) {
    const double h = (hue - std::floor(hue)) * 6;
    // A tiny negative hue can round to a full turn, making h exactly 6; the modulo sends it to
    // sector 0.
    const int sector = int(h) % 6;
    const double f = h - std::floor(h);
    const double v = brightness, p = v * (1 - saturation), q = v * (1 - saturation * f),
                 t = v * (1 - saturation * (1 - f));
    double r = v, g = t, b = p;
    // In each sector one channel stays at v and one at p, while the third rises as t or falls as
    // q.
    switch (sector) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    default:
        r = v, g = p, b = q;
        break;
    }
    return RGBA{channel(r), channel(g), channel(b), 255}.hex();
}

} // namespace px
