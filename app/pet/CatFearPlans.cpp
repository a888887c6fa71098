// Plans after a fright, after the hand let the pet go, and the night-time crazies.
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "kit/core/Random.h"

#include <cmath>

namespace px {

// Tries the ways out in order: off the platform, into hiding, then a run to the far end of the
// walking range. The spot is shunned for 180 on the pet's clock, whichever way is taken.
Plan Cat::scaredPlan(double from) {
    avoid = AvoidSpot{from, clock + 180};
    if (support.kind == Support::Kind::platform)
        if (auto down = jumpDownPlan()) {
            // Down first; on the floor the next decision takes the fright up again.
            scaredFrom = from;
            return *down;
        }
    if (ctx_.settings->allowHiding && support.kind == Support::Kind::floor)
        if (auto hide = hidePlan(from))
            return *hide;
    XRange r = walkRange();
    double width = r.hi - r.lo;
    double off = uniform(0, 0.12);
    // Picks the end farther from the fright and stops within 12% of the width from it. With a
    // range of 0 to 1000 and a fright at 700, the right end is only 300 away, so the pet runs to
    // somewhere between 0 and 120.
    double target = r.hi - from < from - r.lo ? r.lo + width * off : r.hi - width * off;
    Plan p{step::Walk{target, true}};
    p.push_back(step::Pose{AnimKind::crouch, uniform(2.5, 5)});
    p.push_back(step::Pose{AnimKind::lookAround, uniform(2, 4)});
    AnimKind settle = ctx_.random.unit() < 0.5 ? AnimKind::groom : AnimKind::loaf;
    p.push_back(step::Pose{settle, uniform(3, 8)});
    return p;
}

// Gets away from where the hand took the pet, or from its present place if no home was kept. A hop
// up counts only if its final Jump lands more than 400 from there; otherwise it tries hiding, then
// jumping down, then running.
Plan Cat::fleePlan() {
    auto& random = ctx_.random;
    const SettingsValues& st = ctx_.settings.values();
    double origin = homeX.value_or(pos.x);
    // Used up here, so a later afterDropPlan does not walk the pet back to the place it now
    // avoids.
    homeX.reset();
    avoid = AvoidSpot{origin, clock + 240};

    Plan prefix;
    if (zMode.kind != ZMode::Kind::front)
        prefix.push_back(step::Z{ZMode::front()});
    // Every return goes through this, so a pet tied to a window's depth comes to the front before
    // it moves.
    auto joined = [&](const Plan& middle, const Plan& tail) {
        Plan p = prefix;
        p.insert(p.end(), middle.begin(), middle.end());
        p.insert(p.end(), tail.begin(), tail.end());
        return p;
    };
    Plan tail;
    AnimKind groom = random.unit() < 0.5 ? AnimKind::groom : AnimKind::groomLeg;
    tail.push_back(step::Pose{groom, uniform(3, 6)});
    tail.push_back(step::Pose{AnimKind::loaf, uniform(8, 20)});

    // Up onto a window well away from the hand.
    if (st.allowClimbing && !isDog && random.unit() < 0.35)
        if (auto up = jumpToPlatformPlan(); up && !up->empty())
            if (auto* jump = std::get_if<step::Jump>(&up->back());
                jump && std::fabs(jump->target.x - origin) > 400)
                return joined(*up, tail);
    // Behind a window, where it calms down on its own.
    if (st.allowHiding && !isDog && random.unit() < 0.35)
        if (auto hide = hidePlan(origin))
            return joined(*hide, {});
    // The short idle replaces the long calming tail, so the pet decides anew soon after it lands.
    if (support.kind == Support::Kind::platform)
        if (auto down = jumpDownPlan())
            return joined(*down, {step::Pose{AnimKind::idle, 0.3}});
    XRange r = walkRange();
    double width = r.hi - r.lo;
    double left = r.lo + width * uniform(0, 0.2);
    double right = r.hi - width * uniform(0, 0.2);
    // Both spots are drawn first, then the one farther from the origin wins. For spots at 100 and
    // 900 and an origin of 600, the distances are 500 and 300, so it runs left.
    double target = std::fabs(right - origin) < std::fabs(left - origin) ? left : right;
    return joined({step::Walk{target, true}}, tail);
}

Plan Cat::afterDropPlan() {
    auto& random = ctx_.random;
    Plan p;
    switch (random.integer(0, 3)) {
    case 0:
        p.push_back(step::Pose{AnimKind::groom, uniform(2.5, 5)});
        break;
    case 1:
        p.push_back(step::Once{AnimKind::yawn});
        break;
    case 2:
        p.push_back(step::Pose{AnimKind::lookAround, uniform(2.5, 4)});
        break;
    default:
        p.push_back(step::Pose{AnimKind::idle, uniform(1, 3)});
        break;
    }
    // Half the time a pet with a known home heads back. From a platform it only jumps down,
    // without going on to that x. The home is forgotten either way.
    if (homeX && random.unit() < 0.5) {
        if (support.kind == Support::Kind::floor)
            p.push_back(step::Walk{*homeX, false});
        else if (auto down = jumpDownPlan())
            p.insert(p.end(), down->begin(), down->end());
    }
    homeX.reset();
    return p;
}

// Without a first run there is no plan at all, while the hop and the second run are optional.
std::optional<Plan> Cat::crazyPlan() {
    if (support.kind != Support::Kind::platform && support.kind != Support::Kind::floor)
        return std::nullopt;
    Plan p{step::Once{AnimKind::arch}};
    p.push_back(step::Pose{AnimKind::crouch, uniform(0.4, 0.8)});
    auto run = zoomies();
    if (!run)
        return std::nullopt;
    // Only the walks are taken over, so pauses or poses in the run do not slow the dash.
    for (const Step& s : *run)
        if (step::is<step::Walk>(s))
            p.push_back(s);
    // The hop is worked out from where the pet is now, not where the dash ends. Its own Walk leads
    // to the take-off spot, so it can still follow the runs.
    if (auto up = ctx_.settings->allowClimbing ? jumpToPlatformPlan() : std::nullopt) {
        p.insert(p.end(), up->begin(), up->end());
        p.push_back(step::Pose{AnimKind::lookAround, uniform(0.8, 1.5)});
    } else if (auto again = zoomies()) {
        p.insert(p.end(), again->begin(), again->end());
    }
    p.push_back(step::Once{AnimKind::meow});
    p.push_back(step::Pose{AnimKind::idle, uniform(1, 2)});
    return p;
}

} // namespace px
