#pragma once
#include "kit/model/CatProfile.h"
#include "kit/sprites/Palette.h"

#include <cstdint>
#include <string_view>

namespace px {

// The body parts that carry a coat colour.
enum class Region { body, haunch, head, muzzle, ear, earInner, leg, tail };

// (value × 31 + scalar) mod 9973 over the Unicode scalars of `text`, starting at `start`. Seeds the
// coat's spots (start 7) and picks a dog's breed from its id (start 0); the text is read exactly as
// stored, so letter case matters.
int scalarFold(std::string_view text, int start);
// The same fold with any multiplier and modulus: (value × mul + scalar) mod `mod` (a pet's appetite
// and craving hashes).
std::int64_t scalarFold(std::string_view text, std::int64_t start, std::int64_t mul, std::int64_t mod);

// Which colour the coat has at one pixel of one body part. Fixed bands plus patches chosen by an
// integer hash, so the same appearance always gives the same pixels.
struct Coat {
    Palette pal;
    CoatPattern pattern;
    // 0…9972, from the base colour string; only van cats use it.
    int seed;

    explicit Coat(const CatAppearance& appearance);

    // For ellipse parts lx, ly are the pixel centre's offset from the centre along the ellipse's own
    // axes and u, v those offsets over the radii; for capsules (legs, tail) lx, ly are canvas
    // coordinates and t runs 0…1 from the first point to the last; for ears lx, ly are offsets from
    // the head centre.
    RGBA color(Region region, double u, double v, double lx, double ly, double t) const;
    // The paw ellipses take one colour per pattern.
    RGBA pawColor() const;

    // The cell hash behind every patch layout: non-negative, wrapping 64-bit arithmetic.
    static std::int64_t cellHash(std::int64_t a, std::int64_t b, std::int64_t k);

  private:
    // The lightened and darkened coat colours the rules use, mixed once instead of per pixel.
    struct Shades {
        RGBA baseDark08, baseLight12, baseLight18, baseLight22, baseLight25, baseMixSecond45;
        RGBA accentLight12, secondDark06, secondDark08, secondDark10;
    } shade;
};

} // namespace px
