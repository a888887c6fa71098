#pragma once
#include "app/menu/StatusMenuModel.h"
#include "kit/sprites/RGBA.h"

#include <string>
#include <utility>

namespace px {

struct CatProfile;

// Which variant of the panel's colours is drawn.
enum class Appearance { light, dark };

// A colour with a value for each appearance, resolved when it is drawn.
struct DynamicColour {
    struct Shade {
        std::string hex; // "#RRGGBB"
        double alpha = 1;
        bool operator==(const Shade&) const = default;
    };
    Shade dark;
    Shade light;

    RGBA resolve(Appearance appearance) const;
    bool operator==(const DynamicColour&) const = default;
};

// The panel's own colour scheme, warm browns and an orange brand colour, each role with a light
// and a dark value; the tones' fills and inks; and every pet's accent colour.
class MenuPalette {
  public:
    static DynamicColour dyn(std::string dark, double darkAlpha, std::string light, double lightAlpha);

    static const DynamicColour surfaceTint;
    static const DynamicColour tile;
    static const DynamicColour tileHover;
    static const DynamicColour hairline;
    static const DynamicColour text;
    static const DynamicColour text2;
    static const DynamicColour brand;
    static const DynamicColour brandStrong;
    static const DynamicColour onBrandStrong;
    static const DynamicColour headerTop;
    static const DynamicColour headerBottom;
    static const DynamicColour skyTop;
    static const DynamicColour gardenBottom;
    static const DynamicColour garden;
    static const DynamicColour food;
    static const DynamicColour amber;

    // Background and foreground of a tone.
    static DynamicColour fill(StatusMenuModel::Tone tone);
    static DynamicColour ink(StatusMenuModel::Tone tone);

    // The pet's own colour: fixed for the three default cats, derived from the coat for all
    // others. `alpha` is the light appearance's opacity, `darkAlpha` the dark one's.
    static DynamicColour accent(const CatProfile& profile, double alpha, double darkAlpha);
    // The derived accent: the light value first, the dark value second.
    static std::pair<std::string, std::string> derived(const CatProfile& profile);

    // "#RRGGBB" of a colour given as hue, saturation and brightness (each 0...1).
    static std::string hexFromHSB(double hue, double saturation, double brightness);
};

} // namespace px
