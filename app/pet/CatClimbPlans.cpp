// Moves between the floor and window tops: climbing a side, hopping, jumping down, sliding down
// and coming out from behind windows in front.
#include "app/pet/Cat.h"

#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Numbers.h"
#include "kit/core/Random.h"

#include <cmath>

namespace px {

namespace {

// The part of the pet's screen a pet can land on: the whole width, from the bottom up to the
// top of the work area.
Rect usableArea(const World& world, Point pos) {
    Screen screen = world.screenFor(pos);
    return {screen.frame.minX(), screen.frame.minY(), screen.frame.width,
            screen.visibleFrame.maxY() - screen.frame.minY()};
}

// An empty list holds no x, so a platform without segments fails this test for every position.
bool holds(const std::vector<XRange>& segments, double x) {
    for (const XRange& seg : segments)
        if (seg.contains(x))
            return true;
    return false;
}

} // namespace

// Starts only from the floor. Given a window, it looks at that one alone, allows longer distances
// and takes the nearer side; otherwise it draws one from all sides that pass. Returns nullopt when
// no side is left, so callers need another plan.
std::optional<Plan> Cat::climbPlan(std::optional<std::uint32_t> to) {
    if (support.kind != Support::Kind::floor)
        return std::nullopt;
    const World& world = ctx_.world;
    const double s = scale();
    const Rect area = usableArea(world, pos);
    struct Candidate {
        std::uint32_t id;
        WallSide side;
        double sx;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < world.windows.size(); ++i) {
        const TrackedWindow& w = world.windows[i];
        if (!w.frame.intersects(area) || (to && *to != w.id))
            continue;
        auto platform = world.platforms.find(w.id);
        if (platform == world.platforms.end())
            continue;
        // Both heights are measured from the pet's feet. The lower edge may hang at most 180 above
        // them, or 260 for a chosen window, and is negative when the window reaches below the
        // feet. A lower edge 200 up is therefore out of reach for a random climb but fine for a
        // chosen one.
        double lift = w.frame.minY() - pos.y, top = w.frame.maxY() - pos.y;
        if (!(lift < (to ? 260 : 180) && top > 60))
            continue;
        for (WallSide side : {WallSide::left, WallSide::right}) {
            bool left = side == WallSide::left;
            // The pet climbs on a line just outside the frame and arrives a little inside the top
            // corner. At s = 3 and a left edge of 500, sx is 461 and tx is 546.8.
            double sx = left ? w.frame.minX() - 13 * s : w.frame.maxX() + 13 * s;
            double tx = left ? w.frame.minX() + 13 * s * 1.2 : w.frame.maxX() - 13 * s * 1.2;
            // A window flush with the screen's edge loses that side, since the pet would have to
            // stand partly off the screen.
            if (!(area.minX() + 13 * s < sx && sx < area.maxX() - 13 * s))
                continue;
            // The top corner must lie on an open segment, or the climb would end where there is no
            // platform to stand on.
            if (!(std::fabs(sx - pos.x) < (to ? 2400 : 900)) || !holds(platform->second.segments, tx))
                continue;
            // A window in front across the climbing line would block the way up.
            bool blocked = false;
            // Windows earlier in the list lie in front, so only those before i can block. One that
            // ends at or below the feet, or starts at or above this window's top, is no obstacle.
            for (std::size_t j = 0; j < i && !blocked; ++j) {
                const Rect& f = world.windows[j].frame;
                blocked = f.minX() < sx && sx < f.maxX() && f.minY() < w.frame.maxY() && f.maxY() > pos.y;
            }
            if (!blocked)
                candidates.push_back({w.id, side, sx});
        }
    }
    if (candidates.empty())
        return std::nullopt;
    if (!to) {
        const Candidate& c =
            candidates[std::size_t(ctx_.random.integer(0, std::int64_t(candidates.size()) - 1))];
        // A pet at the left side has the window on its right, so it faces right there.
        return Plan{step::Walk{c.sx, false}, step::Face{c.side == WallSide::left},
                    step::Pose{AnimKind::lookAround, ctx_.random.rnd(0.8, 1.6)}, step::Climb{c.id, c.side}};
    }
    const Candidate* best = &candidates.front();
    // The strict comparison keeps the earlier candidate when two are equally far.
    for (const Candidate& c : candidates)
        if (std::fabs(c.sx - pos.x) < std::fabs(best->sx - pos.x))
            best = &c;
    return Plan{step::Walk{best->sx, true}, step::Face{best->side == WallSide::left},
                step::Pose{AnimKind::crouch, 0.3}, step::Climb{best->id, best->side}};
}

// Builds one plan for each segment in reach, from the floor or another platform; any other support
// gives an empty list. Each plan ends with its Jump, and fleePlan reads the landing spot from that
// last step, so nothing may be added after it here.
std::vector<Plan> Cat::hopWays() {
    const bool onTop = support.kind == Support::Kind::platform;
    if (!onTop && support.kind != Support::Kind::floor)
        return {};
    const World& world = ctx_.world;
    Random& r = ctx_.random;
    const double s = scale();
    const XRange range = walkRange();
    std::vector<Plan> ways;
    for (const auto& [id, p] : world.platforms) {
        if (onTop && id == support.windowID)
            continue;
        double h = p.y - pos.y;
        // From the floor only tops more than 30 and less than 240 above count. From a platform the
        // pet may also go level or down, to less than 650 below, so a top 500 lower is accepted
        // there.
        if (!(h < 240 && (h > 30 || (onTop && h > -650))) || p.segments.empty())
            continue;
        for (const XRange& seg : p.segments) {
            // The width kept here is more than 36.4 * s, while the margins below use up 31.2 * s,
            // so the clamp always has room.
            if (!(seg.hi - seg.lo > 26 * s * 1.4))
                continue;
            // Aims straight above or below the pet if the segment spans its x, else just inside
            // the nearer end. The random shift that follows can overshoot the end, hence the clamp
            // after it.
            double t = seg.contains(pos.x) ? pos.x
                       : pos.x < seg.lo    ? seg.lo + 13 * s * 1.4
                                           : seg.hi - 13 * s * 1.4;
            t += r.rnd(-20, 20);
            double lx = clampInto(t, seg.lo + 13 * s * 1.2, seg.hi - 13 * s * 1.2);
            double run = r.rnd(60, 130);
            // The take-off spot lies on the side the pet comes from, so it jumps onward: from 300
            // to a landing at 500 with a run of 100, it takes off at 400. The clamp can move this
            // spot, so the distances are tested only afterwards.
            double wx = clampInto(pos.x <= lx ? lx - run : lx + run, range.lo, range.hi);
            if (!(std::fabs(lx - wx) < 380 && std::fabs(wx - pos.x) < 900) || avoids(lx))
                continue;
            ways.push_back(Plan{step::Walk{wx, false}, step::Face{lx >= wx},
                                step::Pose{AnimKind::crouch, r.rnd(0.35, 0.7)}, step::Jump{{lx, p.y}}});
        }
    }
    return ways;
}

std::optional<Plan> Cat::jumpToPlatformPlan() {
    std::vector<Plan> ways = hopWays();
    if (ways.empty())
        return std::nullopt;
    note(" hops (" + num::format(static_cast<long long>(ways.size())) + " ways)");
    return std::move(ways[std::size_t(ctx_.random.integer(0, std::int64_t(ways.size()) - 1))]);
}

// Needs a platform and a segment under the pet's x. Other plans put these steps in front of their
// own or after them, so nullopt just means no way down.
std::optional<Plan> Cat::jumpDownPlan() {
    if (support.kind != Support::Kind::platform)
        return std::nullopt;
    const World& world = ctx_.world;
    auto seg = world.segment(support.windowID, pos.x);
    if (!seg)
        return std::nullopt;
    const double s = scale();
    double dr = seg->hi - pos.x, dl = pos.x - seg->lo;
    // The nearer end wins, and a tie goes right. On a segment from 100 to 500 with the pet at 200,
    // dr is 300 and dl 100, so it leaves by the left, at 119.5 when s = 3.
    bool leftEnd = dr > dl;
    double edge = leftEnd ? seg->lo + 6.5 * s : seg->hi - 6.5 * s;
    double dir = leftEnd ? -1 : 1;
    const Rect area = usableArea(world, pos);
    double land = edge + dir * ctx_.random.rnd(70, 150) * s / 3;
    land = std::min(std::max(land, area.minX() + 13 * s), area.maxX() - 13 * s);
    // The floor height is looked up at the landing x, not where the pet stands now.
    return Plan{step::Walk{edge, false}, step::Face{dr <= dl},
                step::Pose{AnimKind::crouch, ctx_.random.rnd(0.3, 0.6)},
                step::Jump{{land, world.floorY(land, pos.y)}}};
}

std::optional<Plan> Cat::slideDownPlan() {
    if (support.kind != Support::Kind::platform || support.windowID == World::dockWindowID)
        return std::nullopt;
    const World& world = ctx_.world;
    const double s = scale();
    const std::uint32_t id = support.windowID;
    auto w = world.window(id);
    auto seg = world.segment(id, pos.x);
    // The width asked for, over 39 * s, leaves a real span for x once 13 * s is taken off each
    // end.
    if (!w || !(w->frame.height > 160) || !seg || !(seg->hi - seg->lo > 26 * s * 1.5))
        return std::nullopt;
    Random& r = ctx_.random;
    double x = r.rnd(seg->lo + 13 * s, seg->hi - 13 * s);
    // A window in front over the start of the slide would have the pet slide behind it.
    for (const TrackedWindow& other : world.windows) {
        // Windows after its own in the list are behind it and cannot cover the slide.
        if (other.id == id)
            break;
        if (other.frame.contains({x, w->frame.maxY() - 30}))
            return std::nullopt;
    }
    return Plan{step::Walk{x, false}, step::Face{r.chance(0.5)},
                step::Pose{AnimKind::crouch, r.rnd(0.4, 0.8)}, step::Slide{id}};
}

// Applies only while the pet's depth is tied to the window it stands on. It moves to the nearest
// wide open stretch of the top, or jumps to the floor if there is none.
std::optional<Plan> Cat::comeOutPlan() {
    if (support.kind != Support::Kind::platform || !zMode.isOn(support.windowID))
        return std::nullopt;
    const World& world = ctx_.world;
    Random& r = ctx_.random;
    const double s = scale();
    std::vector<XRange> wide;
    if (auto p = world.platforms.find(support.windowID); p != world.platforms.end())
        for (const XRange& seg : p->second.segments)
            if (seg.hi - seg.lo > 26 * s * 2.2)
                wide.push_back(seg);
    if (wide.empty()) {
        // Nowhere to be seen up here: down to the floor.
        bool left = r.chance(0.5);
        double run = r.rnd(70, 150);
        if (left)
            run = -run;
        const Rect area = usableArea(world, pos);
        double land = std::min(std::max(pos.x + run * s / 3, area.minX() + 13 * s), area.maxX() - 13 * s);
        return Plan{step::Pose{AnimKind::lookAround, r.rnd(1, 2)}, step::Face{!left},
                    step::Pose{AnimKind::crouch, r.rnd(0.3, 0.6)},
                    step::Jump{{land, world.floorY(land, pos.y)}}};
    }
    const XRange* best = &wide.front();
    for (const XRange& seg : wide)
        if (seg.distance(pos.x) < best->distance(pos.x))
            best = &seg;
    // Only segments wider than 57.2 * s got this far, exactly the two margins together, so the
    // bounds cannot cross.
    double x = clampInto(pos.x, best->lo + 26 * s * 1.1, best->hi - 26 * s * 1.1);
    return Plan{step::Pose{AnimKind::lookAround, r.rnd(1, 2.5)}, step::Walk{x, false},
                step::Pose{AnimKind::idle, r.rnd(1, 3)}, step::Pose{AnimKind::lookAround, r.rnd(2, 4)}};
}

} // namespace px
