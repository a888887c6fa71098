#pragma once
#include "kit/sprites/PixelCanvas.h"

namespace px {

// The 14 x 12 pixel cat face of the status item and of the panel header.
namespace StatusIcon {
inline constexpr int width = 14;
inline constexpr int height = 12;
// The face in `colour` on a transparent ground.
PixelCanvas canvas(RGBA colour);
} // namespace StatusIcon

} // namespace px
