// The pets' side of the laser pointer: who joins when the dot appears, and the chase itself, one
// frame at a time while the current step is the laser chase.
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"

#include <cmath>

namespace px {

// A sleeping pet ignores the dot 60 percent of the time, one that is awake 8 percent. The others
// drop their plan, get up if need be and start the chase.
void Cat::laserStarted() {
    if (support.kind == Support::Kind::held || inBrawl)
        return;
    const bool asleep = anim == AnimKind::sleep;
    // The draw holds for the whole run: a pet that could not be bothered stays out even once awake.
    ignoresLaser = ctx_.random.unit() < (asleep ? 0.6 : 0.08);
    if (ignoresLaser)
        return;
    // Allows a pounce as soon as the chase begins.
    laserCooldown = 0;
    Plan p;
    if (asleep)
        p.push_back(step::Once{AnimKind::stretch});
    if (!zMode.isFront())
        p.push_back(step::Z{ZMode::front()});
    p.push_back(step::Pose{AnimKind::crouch, uniform(0.2, 0.9)});
    p.push_back(step::ChaseLaser{});
    interrupt(std::move(p));
}

// Moves by at most the remaining distance, so a long frame cannot carry the pet past its target,
// and crouches once within 2. It does not turn the pet; chaseLaser sets the direction beforehand.
void Cat::runToward(double x, XRange range, double dt) {
    double target = clampInto(x, range.lo, range.hi);
    double d = target - pos.x;
    if (std::fabs(d) > 2) {
        double step = dt * 200 * scale() / 3 * ctx_.settings->speed;
        pos.x += std::copysign(std::min(step, std::fabs(d)), d);
        shows(AnimKind::run);
    } else {
        shows(AnimKind::crouch);
    }
}

// Finds the ground under the dot and then acts by where that is: run and pounce on the pet's own
// ground, leap across to another, or, for cats, spring up at a dot high above. While no leap is
// possible the pet runs below the dot and waits.
void Cat::chaseLaser(double dt) {
    auto& r = ctx_.random;
    if (!ctx_.items.laserOn()) {
        finishStep();
        double look = r.rnd(1.5, 3);
        AnimKind groom = r.chance(0.5) ? AnimKind::groomLeg : AnimKind::groom;
        plan = {step::Pose{AnimKind::lookAround, look}, step::Pose{groom, r.rnd(2, 4)}};
        return;
    }
    laserCooldown -= dt;

    const double s = scale(), body = 26 * s;
    const Point dot = ctx_.items.laserDot();
    double groundY;
    Support groundSupport = Support::floor();
    if (auto hit = ctx_.world.landing(dot.x, dot.y + 2, -1000000)) {
        groundY = hit->y;
        groundSupport = hit->support;
    } else {
        groundY = ctx_.world.floorY(dot.x, dot.y + 2);
    }
    const double h = dot.y - groundY;

    const double dx = dot.x - pos.x;
    const double sign = dx > 0 ? 1 : -1;
    // Within 3 of the dot the direction stays as it is, so the pet does not flicker from side to
    // side.
    if (std::fabs(dx) > 3)
        facingRight = dx > 0;
    const XRange range = walkRange();

    // The others already nearer the dot on this ground: this pet queues up behind them.
    int ahead = 0;
    for (Cat* other : ctx_.roster.pets()) {
        if (other == this || other->isOutside || !step::is<step::ChaseLaser>(other->current))
            continue;
        // Only pets strictly nearer count, so two at the same distance do not queue behind each
        // other.
        if (onSameGround(other->support, other->pos) && std::fabs(dot.x - other->pos.x) < std::fabs(dx))
            ++ahead;
    }
    // Each pet ahead adds 0.6 of a body: at scale 3, two of them keep this one 93.6 back.
    const double spread = 0.6 * body * ahead;

    if (h < 26 && onSameGround(groundSupport, {dot.x, groundY})) {
        if (ahead > 0) {
            runToward(dot.x - sign * (spread + 9 * s), range, dt);
        } else if (std::fabs(dx) < 16 * s && laserCooldown <= 0) {
            laserCooldown = r.rnd(0.5, 1.2);
            // The chase is queued again before the launch, so that it goes on after the landing.
            insertFront({step::ChaseLaser{}});
            launch({dot.x + sign * 4 * s, pos.y});
        } else {
            // Stopping 9 * s short leaves the pet inside the pounce reach of 16 * s, so it can
            // strike when the cooldown is over.
            runToward(dot.x - sign * 9 * s, range, dt);
        }
        return;
    }
    if (h < 26) {
        // Dogs jump across or down, never up.
        if (std::fabs(dx) < 420 && std::fabs(groundY - pos.y) < 260 && laserCooldown <= 0 &&
            (!isDog || groundY <= pos.y + 4)) {
            laserCooldown = r.rnd(0.8, 1.5);
            insertFront({step::Pose{AnimKind::crouch, r.rnd(0.15, 0.4)}, step::ChaseLaser{}});
            launch({dot.x - sign * spread, groundY});
            return;
        }
    } else if (!isDog && std::fabs(dx) < 150 && dot.y - pos.y > 0 && dot.y - pos.y < 300 &&
               laserCooldown <= 0) {
        laserCooldown = r.rnd(1.0, 1.8);
        insertFront({step::ChaseLaser{}});
        leaveStep();
        // The launch speed grows with the square root of the height, and heights under 40 count as
        // 40, so a low dot still gets a proper hop. A dot 100 up gives about 721.
        double vy = std::sqrt(std::max(dot.y - pos.y, 40.0) * 5200);
        // 2 * vy / gravity is the time up and back down to the take-off height; the leap covers 60
        // percent of the sideways distance in that time.
        double vx = 0.6 * dx / (2 * vy / gravity);
        vel = {vx, vy};
        support = Support::air();
        leaping = true;
        shows(AnimKind::leapUp);
        return;
    }
    if (std::fabs(dx) > body + spread)
        runToward(dot.x - sign * spread, range, dt);
    else
        shows(AnimKind::crouch);
}

} // namespace px
