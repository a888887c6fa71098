// Hiding behind another application's window, and running after the pointer.
#include "app/pet/Cat.h"

#include "app/world/World.h"
#include "kit/core/Random.h"

#include <cmath>

namespace px {

// Chooses a window edge at random and plans the whole visit: up to the edge, behind the window, a
// rest, a peek out and back to the front. Given awayFrom, the pet runs there and only takes edges
// more than 400 from that x. Works from the floor only.
std::optional<Plan> Cat::hidePlan(std::optional<double> awayFrom) {
    if (support.kind != Support::Kind::floor)
        return std::nullopt;
    const World& world = ctx_.world;
    const double s = scale(), body = 26 * s;
    // The pet's screen below the menu bar.
    Screen screen = world.screenFor(pos);
    Rect area{screen.frame.minX(), screen.frame.minY(), screen.frame.width,
              screen.visibleFrame.maxY() - screen.frame.minY()};

    struct Candidate {
        std::uint32_t id;
        double edge;
        double into; // +1: the window lies to the right of the edge
    };
    std::vector<Candidate> candidates;
    // Each edge is judged by itself, so a window with room on both sides is in the list twice.
    auto consider = [&](std::uint32_t id, double edge, double into) {
        if (awayFrom && !(std::fabs(edge - *awayFrom) > 400))
            return;
        if (!(std::fabs(edge - pos.x) < 1200))
            return;
        candidates.push_back({id, edge, into});
    };
    for (const TrackedWindow& w : world.windows) {
        const Rect& f = w.frame;
        // Only a wide window that reaches down to the pet's feet and well above its head hides it.
        if (!f.intersects(area) || f.minY() > pos.y + 8 * s || !(f.maxY() > pos.y + 30 * s) ||
            f.width < 3 * body)
            continue;
        // The edge needs more than a body's width of screen beside it, since the pet stands 0.9 of
        // a body outside it before and after hiding.
        if (f.minX() > area.minX() + body)
            consider(w.id, f.minX(), 1);
        if (f.maxX() < area.maxX() - body)
            consider(w.id, f.maxX(), -1);
    }
    if (candidates.empty())
        return std::nullopt;
    const Candidate& c = candidates[std::size_t(ctx_.random.integer(0, std::int64_t(candidates.size()) - 1))];
    // At scale 3 the body is 78. For a left edge at 500 the pet changes depth at 429.8, rests
    // between 624.8 and 734 and peeks from 523.4. A window is at least three bodies wide, so the
    // resting place never passes its far edge.
    double outside = c.edge - 0.9 * body * c.into;
    double inside = c.edge + body * c.into * uniform(1.6, 3);
    double peek = c.edge + 0.3 * body * c.into;
    // The depth changes while the pet stands beside the window, so it walks in behind the edge
    // instead of vanishing on the spot.
    Plan p{step::Walk{outside, awayFrom.has_value()}, step::Z{ZMode::behind(c.id)},
           step::Walk{inside, false}};
    if (ctx_.random.unit() < 0.5)
        p.push_back(step::Pose{AnimKind::sleep, uniform(15, 50)});
    else
        p.push_back(step::Pose{AnimKind::loaf, uniform(10, 30)});
    p.push_back(step::Walk{peek, false});
    p.push_back(step::Pose{AnimKind::lookAround, uniform(4, 8)});
    p.push_back(step::Pose{AnimKind::idle, uniform(2, 5)});
    // It steps out past the edge before coming to the front, or it would pop up on top of the
    // window.
    p.push_back(step::Walk{outside, false});
    p.push_back(step::Z{ZMode::front()});
    return p;
}

// The pointer must be less than 260 away in height and 800 sideways, but more than a body's width
// off, and above ground the pet can walk on; otherwise there is nothing to chase.
std::optional<Plan> Cat::chasePlan() {
    Point m = ctx_.pointer.location;
    double dx = std::fabs(m.x - pos.x);
    if (!(std::fabs(m.y - pos.y) < 260) || !(dx < 800) || !(dx > 26 * scale()))
        return std::nullopt;
    XRange r = walkRange();
    if (m.x < r.lo || m.x > r.hi)
        return std::nullopt;
    Plan p{step::Face{m.x > pos.x}};
    p.push_back(step::Pose{AnimKind::crouch, uniform(0.6, 1.3)});
    p.push_back(step::ChaseMouse{uniform(3, 7)});
    p.push_back(step::Pose{AnimKind::idle, uniform(1.5, 3)});
    return p;
}

} // namespace px
