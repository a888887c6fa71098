#pragma once
#include "kit/model/CatProfile.h"
#include "kit/sprites/RGBA.h"

namespace px {

// The ten drawing colours of one cat, derived from its appearance. Every colour is opaque.
struct Palette {
    RGBA base;    // main coat colour
    RGBA second;  // the white or cream parts
    RGBA accent;  // stripes, patches and points
    RGBA eye;     // iris
    RGBA pupil;   // also the whole eye when wide open
    RGBA outline; // one pixel around the whole cat
    RGBA lid;     // closed, half-closed and happy eyes
    RGBA pink;    // inner ear, tongue
    RGBA nose;
    RGBA mouth;

    explicit Palette(const CatAppearance& appearance);
    bool operator==(const Palette&) const = default;
};

} // namespace px
