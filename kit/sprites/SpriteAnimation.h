#pragma once
#include "kit/sprites/SpriteFrame.h"

#include <vector>

namespace px {

// The frames of one animation kind and whether they loop. May have no frames.
struct SpriteAnimation {
    std::vector<SpriteFramePtr> frames;
    bool loops = true;

    // How long one pass shows a one-shot animation's last frame after it ended, before starting over.
    static constexpr double oneShotHold = 0.8;

    // The sum of the frame durations; 0 without frames.
    double totalDuration() const;
    // The frame to show `t` seconds after the animation started, for views that animate from a clock.
    int frameIndex(double t) const;
};

} // namespace px
