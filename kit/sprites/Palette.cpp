#include "kit/sprites/Palette.h"

namespace px {

Palette::Palette(const CatAppearance& a)
    : base(RGBA::fromHex(a.base)), second(RGBA::fromHex(a.secondary)), accent(RGBA::fromHex(a.accent)),
      eye(RGBA::fromHex(a.eyes)), pupil(22, 18, 24, 255), pink(238, 158, 172, 255),
      nose(RGBA::fromHex(a.nose)), mouth(74, 30, 42, 255) {
    // On a tie the accent counts as the darker colour.
    const RGBA darkest = base.luminance() < accent.luminance() ? base : accent;
    outline = darkest.luminance() < 0.22 ? RGBA(14, 12, 16, 255) : darkest.darker(0.62);
    // A black cat gets pale lids; every other cat shows closed eyes in its outline colour.
    lid = base.luminance() < 0.25 ? base.lighter(0.45) : outline;
}

} // namespace px
