/*
 * Answers where a pet can stand: how far it can walk on its present ground, whether another place
 * belongs to that ground, and which x near a wanted one is clear of other pets. The answers rest
 * on the pet's support and position at the moment of the call, so they go stale once it moves. The
 * search for a clear x stays inside the walkable range and uses the ground test to pick the pets
 * that matter.
 */
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"

#include <cmath>

namespace px {

XRange Cat::walkRange() const {
    double s = scale();
    const World& world = ctx_.world;
    std::optional<XRange> stretch;
    if (support.kind == Support::Kind::hang)
        stretch = world.hangSegment(support.windowID, pos.x);
    else if (support.kind == Support::Kind::platform)
        stretch = zMode.isOn(support.windowID) ? world.edgeSegment(support.windowID)
                                               : world.segment(support.windowID, pos.x);
    if (stretch) {
        double lo = stretch->lo + 6.5 * s, hi = stretch->hi - 6.5 * s;
        // Too narrow for both margins: a stretch from 0 to 10 at scale 1 would give 6.5 to 3.5, so
        // the range shrinks to its middle, 5.
        if (!(lo <= hi)) {
            double mid = (stretch->lo + stretch->hi) / 2;
            return {mid, mid};
        }
        return {lo, hi};
    }
    XRange f = world.floorSegment(pos);
    double lo = f.lo + 13 * s;
    // On a floor too short for its margins hi is raised to lo, which keeps the range in order for
    // clamping.
    return {lo, std::max(lo, f.hi - 13 * s)};
}

bool Cat::onSameGround(const Support& other, Point at) const {
    const World& world = ctx_.world;
    switch (support.kind) {
    case Support::Kind::platform:
        return other == support &&
               world.segment(support.windowID, pos.x) == world.segment(support.windowID, at.x);
    case Support::Kind::hang:
        return other == support &&
               world.hangSegment(support.windowID, pos.x) == world.hangSegment(support.windowID, at.x);
    case Support::Kind::floor:
        return other.kind == Support::Kind::floor && world.screenFor(pos) == world.screenFor(at) &&
               std::fabs(at.y - pos.y) < 6 && world.floorSegment(pos) == world.floorSegment(at);
    // A pet on a wall, sliding, in the air or held shares ground with nobody.
    default:
        return false;
    }
}

double Cat::freeX(double x) const {
    double s = scale();
    XRange r = walkRange();
    double cx = clampInto(x, r.lo, r.hi);
    auto pets = ctx_.roster.pets();
    for (int moves = 0; moves < 3;) {
        bool moved = false;
        for (Cat* q : pets) {
            if (q == this || q->isOutside)
                continue;
            if (q->support.kind != Support::Kind::platform && q->support.kind != Support::Kind::floor)
                continue;
            if (!onSameGround(q->support, q->pos))
                continue;
            double qx = q->pos.x;
            if (q->current && std::holds_alternative<step::Walk>(*q->current)) {
                XRange qr = q->walkRange();
                // A walking pet counts as standing where its walk will end.
                qx = clampInto(std::get<step::Walk>(*q->current).x, qr.lo, qr.hi);
            }
            if (std::fabs(qx - cx) < 26 * s * 0.55) {
                double dir = cx >= qx ? 1 : -1;
                // The shift of 0.62 is larger than the 0.55 tested above, so the new x clears this
                // pet. At scale 1, x 105 beside a pet at 100 becomes 116.12, or 83.88 if that is
                // out of range.
                double candidate = qx + 26 * s * dir * 0.62;
                if (candidate < r.lo || candidate > r.hi)
                    candidate = qx - 26 * s * dir * 0.62;
                cx = clampInto(candidate, r.lo, r.hi);
                moved = true;
                // Start over with the first pet, since the new x may crowd one already checked.
                // After three moves the last x is returned even if it is still crowded.
                break;
            }
        }
        if (!moved)
            return cx;
        ++moves;
    }
    return cx;
}

} // namespace px
