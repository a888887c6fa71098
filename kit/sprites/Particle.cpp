/*
 * Copies a particle's motion from the arguments, starting it at age zero with a random phase.
 */
#include "kit/sprites/Particle.h"

namespace px {

Particle::Particle(Glyph glyph, double x, double y, double vx, double vy, double life, Random& random)
    : glyph(glyph), x(x), y(y), vx(vx), vy(vy), age(0), life(life), phase(random.rnd(0, 6)) {}

} // namespace px
