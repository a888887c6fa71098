// Walks on the pet's own ground, zoomies and tours to other window tops.
#include "app/pet/Cat.h"

#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Numbers.h"
#include "kit/core/Random.h"

#include <cmath>

namespace px {

// True within about 107 points times the scale of a spot to shun, until its time on the pet's
// clock runs out.
bool Cat::avoids(double x) const {
    return avoid && avoid->until > clock && std::fabs(x - avoid->x) < 320 * scale() / 3;
}

// Tries a random distance one way, then the other way if that leaves the ground or nears a shunned
// spot. At scale 3, from 100 on a range of 0 to 400, a draw of +350 gives 450, turns into -250 and
// is clamped to 0.
std::optional<Plan> Cat::walkSomewhere() {
    const double s = scale();
    const XRange range = walkRange();
    if (range.hi - range.lo <= 26 * s)
        return std::nullopt;
    Random& r = ctx_.random;
    double d = r.rnd(120, 520) * s / 3;
    if (r.chance(0.5))
        d = -d;
    double t = pos.x + d;
    if (!range.contains(t) || avoids(t))
        t = pos.x - d;
    t = clampInto(t, range.lo, range.hi);
    // Clamping may have left a step too short to be worth taking, or moved the goal into the
    // shunned area, so both are checked again.
    if (std::fabs(t - pos.x) <= 26 * s * 0.6 || avoids(t))
        return std::nullopt;
    Plan p{step::Walk{t, false}};
    if (r.chance(0.5))
        p.push_back(step::Pose{AnimKind::idle, r.rnd(1, 3)});
    return p;
}

// Unlike walkSomewhere this always gives a plan, however short the walk turns out. snubTreatsPlan
// relies on that and appends it unchecked.
Plan Cat::walkAwayPlan(double from) {
    const double s = scale();
    const XRange range = walkRange();
    Random& r = ctx_.random;
    double dir = from > pos.x ? -1 : 1;
    double t = pos.x + 26 * s * dir * r.rnd(1.6, 3);
    // With no room on that side the pet goes the other way, even if this leads past the thing it
    // is leaving.
    if (!range.contains(t))
        t = pos.x - 26 * s * dir * r.rnd(1.6, 3);
    t = clampInto(t, range.lo, range.hi);
    if (r.chance(0.5))
        return {step::Walk{t, false}, step::Pose{AnimKind::groom, r.rnd(2, 4)}};
    return {step::Walk{t, false}, step::Pose{AnimKind::lookAround, r.rnd(1.5, 3)}};
}

std::optional<Plan> Cat::zoomies() {
    const double s = scale();
    const XRange range = walkRange();
    if (range.hi - range.lo <= 26 * s * 4)
        return std::nullopt;
    Random& r = ctx_.random;
    double d = r.rnd(250, 700) * s / 3;
    // Both ends are measured from where the pet is now, so the second dash crosses the start. At
    // scale 3, from 600 with d 500 and room enough, they are 1100 and 300.
    double a = clampInto(pos.x + d, range.lo, range.hi);
    double b = clampInto(pos.x - 0.6 * d, range.lo, range.hi);
    bool bFirst = r.chance(0.5);
    return Plan{step::Walk{bFirst ? b : a, true}, step::Walk{bFirst ? a : b, true},
                step::Pose{AnimKind::idle, r.rnd(1.5, 3)}};
}

std::optional<Plan> Cat::tourPlan() {
    const bool onTop = support.kind == Support::Kind::platform;
    if (!onTop && support.kind != Support::Kind::floor)
        return std::nullopt;
    const World& world = ctx_.world;
    const double s = scale();
    const Screen screen = world.screenFor(pos);
    // The least width of 39 times the scale also leaves room for the margins of 13 at each end
    // when x is drawn below.
    auto wide = [&](const XRange& seg) { return seg.hi - seg.lo > 26 * s * 1.5; };
    struct Candidate {
        const Platform* platform;
        double weight;
    };
    std::vector<Candidate> candidates;
    double sum = 0;
    for (const auto& [id, p] : world.platforms) {
        if ((onTop && id == support.windowID) || p.segments.empty())
            continue;
        // The left end of the first segment decides which screen a top belongs to.
        if (world.screenFor({p.segments.front().lo, p.y}) != screen)
            continue;
        if (std::none_of(p.segments.begin(), p.segments.end(), wide))
            continue;
        // Higher and nearer tops are the likelier goals.
        double up = std::max(p.y - pos.y, 0.0) / 300;
        double mid = (p.segments.front().lo + p.segments.front().hi) / 2;
        double far = std::fabs(mid - pos.x) / 1500;
        // A top 600 higher and 1500 away weighs (1 + 2) / (1 + 1) = 1.5, against 1 for a level one
        // close by. Lower tops get no bonus but can still be drawn.
        double weight = (1 + up) / (1 + far);
        candidates.push_back({&p, weight});
        sum += weight;
    }
    if (candidates.empty())
        return std::nullopt;
    Random& r = ctx_.random;
    // Draws in proportion to weight: each candidate takes its share off the pick until one is
    // larger than what remains. The first candidate stands in if rounding lets the pick run past
    // the end.
    double pick = r.rnd(0, sum);
    const Platform* chosen = candidates.front().platform;
    for (const Candidate& c : candidates) {
        if (c.weight > pick) {
            chosen = c.platform;
            break;
        }
        pick -= c.weight;
    }
    std::vector<XRange> segments;
    std::copy_if(chosen->segments.begin(), chosen->segments.end(), std::back_inserter(segments), wide);
    // There is at least one, since tops without a wide segment were passed over above.
    const XRange& seg = segments[std::size_t(r.integer(0, std::int64_t(segments.size()) - 1))];
    double x = r.rnd(seg.lo + 13 * s, seg.hi - 13 * s);
    note(" tours to " + num::format(static_cast<long long>(chosen->windowID)));
    return tourLeg(chosen->windowID, x, 0);
}

// Plans the next leg of a tour and is given the attempt count, which the Tour step carries on one
// higher. The window is looked up anew each time because it may have gone, which ends the tour, as
// does an attempt above 7.
std::optional<Plan> Cat::tourLeg(std::uint32_t id, double x, int attempt) {
    const World& world = ctx_.world;
    auto platform = world.platforms.find(id);
    if (attempt > 7 || platform == world.platforms.end())
        return std::nullopt;
    // Late in the tour a hanging pet just lets go, with no further Tour step, rather than be left
    // on the edge when the attempts run out.
    if (attempt >= 6 && support.kind == Support::Kind::hang)
        return Plan{step::LetGo{}};
    Random& r = ctx_.random;
    Plan arrive{step::Face{r.chance(0.5)}, step::Pose{AnimKind::lookAround, r.rnd(1.2, 2.5)}};
    if (r.chance(0.45))
        arrive.push_back(step::Pose{AnimKind::idle, r.rnd(0.5, 1.2)});
    else
        arrive.push_back(step::Pose{AnimKind::loaf, r.rnd(4, 12)});
    // Being on the right window is not enough: a gap between two segments can't be walked across,
    // so that case goes through route as well.
    if (support == Support::platform(id) && world.segment(id, pos.x) == world.segment(id, x)) {
        Plan p{step::Walk{x, false}};
        p.insert(p.end(), arrive.begin(), arrive.end());
        return p;
    }
    return route(x, platform->second.y, Support::platform(id), arrive, step::Tour{id, x, attempt + 1});
}

} // namespace px
