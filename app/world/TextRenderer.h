#pragma once
#include "kit/core/Geometry.h"
#include "kit/sprites/PixelImage.h"
#include "kit/sprites/RGBA.h"

#include <string_view>

namespace px {

// Text as pictures, for the name tags drawn into overlays. The app renders with Qt; tests use a
// stand-in with fixed metrics. Main thread only.
class TextRenderer {
  public:
    virtual ~TextRenderer() = default;
    // The size of a single line of text in the system font at semibold weight, `pointSize` points
    // (one point is one pixel).
    virtual Size measure(std::string_view text, double pointSize) = 0;
    // The line drawn in `colour` on transparent; the picture's top-left is the top-left of the
    // measured box, and it is the measured size rounded up.
    virtual PixelImagePtr render(std::string_view text, double pointSize, RGBA colour) = 0;
};

} // namespace px
