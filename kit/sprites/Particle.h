#pragma once
#include "kit/core/Random.h"
#include "kit/sprites/Glyph.h"

namespace px {

// A glyph moving over a pet's view for a limited time. Its owners advance and draw it.
struct Particle {
    Glyph glyph = Glyph::heart;
    // Position in the pet view's sprite pixels.
    double x = 0;
    double y = 0;
    // Velocity in sprite pixels per second.
    double vx = 0;
    double vy = 0;
    // Seconds since the particle was made.
    double age = 0;
    // Seconds the particle lasts.
    double life = 0;
    // Random offset in [0, 6] so particles made together do not wobble in step.
    double phase = 0;

    Particle() = default;
    // Age 0 and a fresh phase drawn from `random`.
    Particle(Glyph glyph, double x, double y, double vx, double vy, double life,
             Random& random = Random::shared());
};

} // namespace px
