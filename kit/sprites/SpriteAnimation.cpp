#include "kit/sprites/SpriteAnimation.h"

#include <cmath>

namespace px {

double SpriteAnimation::totalDuration() const {
    double total = 0;
    for (const auto& f : frames)
        total += f->duration();
    return total;
}

int SpriteAnimation::frameIndex(double t) const {
    const double total = totalDuration();
    if (!(total > 0) || frames.size() <= 1)
        return 0;
    // A one-shot animation holds its last frame a little longer before it starts over.
    const double cycle = loops ? total : total + oneShotHold;
    double r = std::fmod(t, cycle);
    // fmod keeps the sign of t, so a negative (or non-finite) time lands before the first frame
    // ends and shows frame 0.
    if (std::isnan(r))
        return 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (r < frames[i]->duration())
            return static_cast<int>(i);
        r -= frames[i]->duration();
    }
    return static_cast<int>(frames.size() - 1);
}

} // namespace px
