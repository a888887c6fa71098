// Leaping up to undersides and what a hanging pet does there.
#include "app/pet/Cat.h"

#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Numbers.h"
#include "kit/core/Random.h"

#include <cmath>

namespace px {

// Collects one grab point for each stretch of underside the pet can get below from its present
// ground. Works from the floor, a platform or another underside; with any other support the list
// is empty. minRise leaves out undersides too close above to be worth a leap.
std::vector<Cat::GrabOption> Cat::grabOptions(double minRise) {
    const bool hanging = support.kind == Support::Kind::hang;
    if (!hanging && support.kind != Support::Kind::floor && support.kind != Support::Kind::platform)
        return {};
    const World& world = ctx_.world;
    Random& r = ctx_.random;
    const double s = scale();
    const XRange range = walkRange();
    std::vector<GrabOption> options;
    for (const auto& [id, ranges] : world.hangs) {
        // The window it already hangs from is no new target.
        if (hanging && id == support.windowID)
            continue;
        auto frame = frameOf(id);
        if (!frame)
            continue;
        // A hanging pet's position lies 29 * s below the edge it holds. At scale 3, with the edge
        // at 400 and the pet at 100, the rise is 400 - 87 - 100 = 213, under the limit of 330.
        double rise = frame->minY() - 29 * s - pos.y;
        if (!(minRise < rise && rise < 330 * s / 3))
            continue;
        for (const XRange& u : ranges) {
            // Each end keeps a margin of 13 * s, so a stretch must be wider than both together,
            // with a little to spare.
            if (!(u.hi - u.lo > 26 * s * 1.2))
                continue;
            // Only the part of the underside above the ground the pet can walk to.
            double a = std::max(u.lo + 13 * s, range.lo), b = std::min(range.hi, u.hi - 13 * s);
            if (b < a)
                continue;
            // The nearest point is taken, with some scatter if the pet is below the stretch or
            // left of it. With a = 100 and b = 500, a pet at 50 gets 100 to 110, while one at 600
            // gets exactly 500.
            double x = b;
            if (std::fabs(pos.x - b) > std::fabs(pos.x - a) || (a <= pos.x && pos.x <= b))
                x = clampInto(pos.x + r.rnd(-60, 60), a, b);
            options.push_back({id, x, rise});
        }
    }
    return options;
}

// Picks at random among the grab points that rise more than 40, lie less than 900 away and are not
// at a place the pet avoids.
std::optional<Plan> Cat::grabPlan() {
    std::vector<GrabOption> options;
    for (const GrabOption& o : grabOptions(40))
        if (std::fabs(o.x - pos.x) < 900 && !avoids(o.x))
            options.push_back(o);
    if (options.empty())
        return std::nullopt;
    Random& r = ctx_.random;
    GrabOption o = options[std::size_t(r.integer(0, std::int64_t(options.size()) - 1))];
    note(" jumps up under " + num::format(static_cast<long long>(o.id)));
    // A hanging pet climbs along to the point and pauses there; the run and the crouch are only
    // for a pet on its feet.
    if (support.kind == Support::Kind::hang)
        return Plan{step::Walk{o.x, false}, step::Pose{AnimKind::hang, r.rnd(0.3, 0.7)},
                    step::Grab{o.id, o.x}};
    bool run = std::fabs(o.x - pos.x) > 200;
    return Plan{step::Walk{o.x, run}, step::Face{r.chance(0.5)},
                step::Pose{AnimKind::crouch, r.rnd(0.4, 0.8)}, step::Grab{o.id, o.x}};
}

// Plans the way from the underside round a window corner to its top. There is none if the window
// is gone, has no platform, or neither corner is usable.
std::optional<Plan> Cat::hangUpSteps() {
    if (support.kind != Support::Kind::hang)
        return std::nullopt;
    const World& world = ctx_.world;
    auto w = world.window(support.windowID);
    auto platform = world.platforms.find(support.windowID);
    if (!w || platform == world.platforms.end())
        return std::nullopt;
    const double s = scale();
    const XRange range = walkRange();
    // Tells whether the top is free at x, since other windows may cover parts of it and leave only
    // segments.
    auto walkable = [&](double x) {
        for (const XRange& seg : platform->second.segments)
            if (seg.contains(x))
                return true;
        return false;
    };
    // An end of the underside near a corner whose top is free can be climbed round.
    bool left = range.lo < w->frame.minX() + 13 * s * 1.2 && walkable(w->frame.minX() + 13 * s * 1.3);
    bool right = range.hi > w->frame.maxX() - 13 * s * 1.2 && walkable(w->frame.maxX() - 13 * s * 1.3);
    if (!left && !right)
        return std::nullopt;
    // With both corners open the nearer one wins, and the left one on a tie. With only one open,
    // right already names it.
    if (left && right)
        right = std::fabs(range.hi - pos.x) < std::fabs(range.lo - pos.x);
    double end = right ? range.hi : range.lo;
    return Plan{step::Walk{end, false}, step::Pose{AnimKind::hang, ctx_.random.rnd(0.2, 0.5)},
                step::HangUp{right ? WallSide::right : WallSide::left}};
}

// Looks for tops of other windows to the side that can be reached from an end of this underside,
// up to 150 higher or 260 lower, and picks one at random.
std::optional<Plan> Cat::leapFromHangPlan() {
    if (support.kind != Support::Kind::hang)
        return std::nullopt;
    const World& world = ctx_.world;
    const double s = scale();
    const XRange range = walkRange();
    std::vector<Plan> ways;
    for (const auto& [id, p] : world.platforms) {
        if (id == support.windowID)
            continue;
        double h = p.y - pos.y;
        if (!(h > -260 && h < 150))
            continue;
        for (const XRange& seg : p.segments) {
            if (!(seg.hi - seg.lo > 26 * s * 1.4))
                continue;
            // A top right above or below the underside is no leap across.
            if (seg.lo <= range.hi && range.lo <= seg.hi)
                continue;
            bool leftOf = seg.hi < range.lo;
            // The landing point lies 18.2 * s in from the near end, the middle of the narrowest
            // segment allowed. At scale 3, a range ending at 800 and a segment from 900 to 1200
            // give a landing at 954.6, a leap of 154.6.
            double land = leftOf ? seg.hi - 13 * s * 1.4 : seg.lo + 13 * s * 1.4;
            double from = leftOf ? range.lo : range.hi;
            if (std::fabs(land - from) < 380)
                ways.push_back(
                    Plan{step::Walk{from, false}, step::Face{from < land}, step::Jump{{land, p.y}}});
        }
    }
    if (ways.empty())
        return std::nullopt;
    return std::move(ways[std::size_t(ctx_.random.integer(0, std::int64_t(ways.size()) - 1))]);
}

// Often starts with some climbing along, then draws once for how to go on. Each way that turns out
// impossible falls through to the next, so a draw of 0.3 tries the corner, then another underside,
// then a leap, and then just the climbing. From 0.9 up, or with no moves left to make, the pet
// lets go.
Plan Cat::hangPlan() {
    Random& r = ctx_.random;
    const double s = scale();
    const XRange range = walkRange();
    Plan moves;
    if (range.hi - range.lo > 26 * s && r.chance(0.8)) {
        double x = r.rnd(range.lo, range.hi);
        bool run = energy > 0.75 ? r.chance(0.5) : false;
        moves.push_back(step::Walk{x, run});
        if (r.chance(0.5))
            moves.push_back(step::Pose{AnimKind::hang, r.rnd(0.5, 1.5)});
    }
    // Works on a copy of the opening moves, so they stay intact for the later returns.
    auto after = [&](Plan tail) {
        Plan p = moves;
        p.insert(p.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
        return p;
    };
    double u = r.rnd(0, 1);
    if (u < 0.55)
        if (auto up = hangUpSteps())
            return after(std::move(*up));
    // The opening moves are left out here, because the grab point was chosen for its distance from
    // where the pet is now.
    if (u < 0.7)
        if (auto grab = grabPlan())
            return std::move(*grab);
    if (u < 0.85)
        if (auto leap = leapFromHangPlan())
            return after(std::move(*leap));
    if (u < 0.9 && !moves.empty())
        return moves;
    return after({step::Pose{AnimKind::hang, r.rnd(0.3, 0.8)}, step::LetGo{}});
}

} // namespace px
