#pragma once
#include "kit/sprites/PixelImage.h"

namespace px {

// The laser dot: a small red glow around a bright core, 24 x 24 points. The glow's brightness
// flickers from frame to frame; the core stays steady.
class LaserDotView {
  public:
    static constexpr int size = 24;
    // The brightness factor of the glow.
    double flicker = 1.0;

    PixelImagePtr render() const;
};

} // namespace px
