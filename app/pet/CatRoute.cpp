// The route planner: one leg of travel toward a spot on other ground. A journey is a chain of
// legs, each ending with the caller's retry step, which plans the next leg from wherever this one
// ends; only a goal on the pet's own ground gets the caller's arrival steps.
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"

#include <cmath>

namespace px {

namespace {

Plan then(Plan p, const Step& retry) {
    p.push_back(retry);
    return p;
}

} // namespace

std::optional<Plan> Cat::route(double x, double y, const Support& target, const Plan& arrive,
                               const Step& retry) {
    const World& world = ctx_.world;
    Random& r = ctx_.random;
    const double s = scale();
    const bool climbing = ctx_.settings->allowClimbing;
    const XRange range = walkRange();
    auto c = [&](double v) { return clampInto(v, range.lo, range.hi); };
    const double dy = y - pos.y;
    const bool onFloor = support.kind == Support::Kind::floor;
    const bool toPlatform = target.kind == Support::Kind::platform;

    // Hanging under a window: up onto its top when the goal is that high, across to the goal's
    // top when it is within a leap, else along toward the goal and drop.
    if (support.kind == Support::Kind::hang) {
        if (auto w = world.window(support.windowID)) {
            if (y >= w->frame.maxY() - 2)
                if (auto up = hangUpSteps())
                    return then(std::move(*up), retry);
            double cx = c(x);
            if (toPlatform && target.windowID != support.windowID && dy > -260 && dy < 150 &&
                std::fabs(x - cx) < 380)
                return Plan{step::Walk{cx, false}, step::Face{x > cx}, step::Jump{{x, y}}, retry};
            return Plan{step::Walk{cx, false}, step::LetGo{}, retry};
        }
    }

    if (onSameGround(target, {x, y})) {
        double cx = c(x);
        Plan p{step::Walk{cx, std::fabs(cx - pos.x) > 40 * s / 3}};
        p.insert(p.end(), arrive.begin(), arrive.end());
        return p;
    }

    // Dogs do not climb, leap or hop up: from a top they jump down and try again from the floor.
    if (isDog && (target.kind != Support::Kind::floor || y > pos.y + 230)) {
        if (onFloor)
            return std::nullopt;
        if (auto down = jumpDownPlan())
            return then(std::move(*down), retry);
        return std::nullopt;
    }

    // A low Dock on the floor between the pet and its goal on the floor: hop onto it.
    if (target.kind == Support::Kind::floor && onFloor) {
        auto dock = world.dockOnFloor(world.screenFor(pos));
        if (dock && dock->midX() >= std::min(pos.x, x) && dock->midX() <= std::max(pos.x, x) &&
            dock->height < 220 && world.platforms.contains(World::dockWindowID)) {
            bool toRight = x > pos.x;
            double edge = toRight ? dock->minX() : dock->maxX();
            double sign = toRight ? 1 : -1;
            double land = edge + sign * 26 * s * 0.7;
            double takeOff = c(edge - sign * r.rnd(40, 90) * s / 3);
            return Plan{step::Walk{takeOff, true}, step::Face{toRight},
                        step::Pose{AnimKind::crouch, r.rnd(0.25, 0.45)}, step::Jump{{land, dock->maxY()}},
                        retry};
        }
    }

    if (dy >= 230)
        return routeUp(x, y, target, retry);

    // Lower than a high goal: slide down the window's front now and then, else jump to the goal.
    if (dy < -150 && climbing && r.chance(0.3) && support.kind == Support::Kind::platform) {
        if (auto slide = slideDownPlan(); slide && !slide->empty())
            return Plan{step::Walk{c(x), true}, step::Pose{AnimKind::crouch, 0.3},
                        step::Slide{support.windowID}, retry};
    }
    double dir = x >= pos.x ? 1 : -1;
    double jx = dy < -20 ? c(x) : c(x - dir * r.rnd(50, 110));
    if (std::fabs(x - jx) <= 600)
        return Plan{step::Walk{jx, true}, step::Face{x >= jx},
                    step::Pose{AnimKind::crouch, r.rnd(0.25, 0.45)}, step::Jump{{x, y}}, retry};
    if (target.kind == Support::Kind::floor && dy < -20) {
        // Too far for one jump: off the end of this ground toward the goal, and on from there.
        double land = jx + dir * r.rnd(60, 140) * s / 3;
        return Plan{step::Walk{jx, true}, step::Face{x >= pos.x},
                    step::Pose{AnimKind::crouch, r.rnd(0.25, 0.45)},
                    step::Jump{{land, world.floorY(land, pos.y)}}, retry};
    }
    // Run toward the goal and plan again there; a run that would not move the pet would only
    // repeat this leg for ever.
    double cx = c(x);
    if (std::fabs(cx - pos.x) < 1)
        return std::nullopt;
    return Plan{step::Walk{cx, true}, retry};
}

std::optional<Plan> Cat::routeUp(double x, double y, const Support& target, const Step& retry) {
    const World& world = ctx_.world;
    Random& r = ctx_.random;
    const double s = scale();
    const bool climbing = ctx_.settings->allowClimbing;
    const XRange range = walkRange();
    auto c = [&](double v) { return clampInto(v, range.lo, range.hi); };
    const bool onFloor = support.kind == Support::Kind::floor;
    const bool toPlatform = target.kind == Support::Kind::platform;

    if (climbing && onFloor && toPlatform && r.chance(0.6))
        if (auto climb = climbPlan(target.windowID))
            return then(std::move(*climb), retry);

    if (climbing) {
        // The underside to leap to: low, near the pet and near the goal, and never above the goal.
        std::optional<GrabOption> best;
        double bestScore = 0;
        for (const GrabOption& o : grabOptions(30)) {
            auto frame = frameOf(o.id);
            if (!frame || !world.platforms.contains(o.id))
                continue;
            double d = 0;
            if (!(toPlatform && target.windowID == o.id)) {
                if (frame->maxY() > y + 1)
                    continue;
                d = y - frame->maxY();
            }
            double score = d + 0.4 * std::fabs(o.x - pos.x) + 0.2 * std::fabs(frame->midX() - x);
            if (!best || score < bestScore) {
                best = o;
                bestScore = score;
            }
        }
        if (best && r.chance(0.7))
            return Plan{step::Walk{best->x, true}, step::Pose{AnimKind::crouch, r.rnd(0.3, 0.6)},
                        step::Grab{best->id, best->x}, retry};
    }

    if (climbing && onFloor && toPlatform)
        if (auto climb = climbPlan(target.windowID))
            return then(std::move(*climb), retry);

    // A lower window top on the way up, reachable with one hop.
    std::optional<std::uint32_t> own;
    if (support.kind == Support::Kind::platform)
        own = support.windowID;
    struct Hop {
        double lx, y;
        double score;
    };
    std::optional<Hop> best;
    for (const auto& [id, p] : world.platforms) {
        if (own == id)
            continue;
        double h = p.y - pos.y;
        if (!(h > 30 && h < 230 && p.y <= y + 1) || p.segments.empty())
            continue;
        for (const XRange& seg : p.segments) {
            if (!(seg.hi - seg.lo > 26 * s))
                continue;
            double lx = clampInto(x, seg.lo + 13 * s, seg.hi - 13 * s);
            double score = 0.5 * std::fabs(lx - pos.x) + std::fabs(lx - x) + (y - p.y);
            if (!best || score < best->score)
                best = Hop{lx, p.y, score};
        }
    }
    if (!best)
        return std::nullopt;
    double run = r.rnd(50, 110);
    double wx = pos.x <= best->lx ? c(best->lx - run) : c(best->lx + run);
    if (!(std::fabs(best->lx - wx) < 600))
        return std::nullopt;
    return Plan{step::Walk{wx, true}, step::Face{best->lx >= wx},
                step::Pose{AnimKind::crouch, r.rnd(0.25, 0.45)}, step::Jump{{best->lx, best->y}}, retry};
}

} // namespace px
