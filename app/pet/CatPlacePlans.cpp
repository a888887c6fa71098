// Going somewhere to rest: the sun patch on the floor, the top of the window the user works in, and
// the user at the pointer.
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"

#include <cmath>

namespace px {

std::optional<Plan> Cat::sunPlan(double x) {
    const double s = scale();
    const XRange range = walkRange();
    const double spot = clampInto(x, range.lo, range.hi);
    // A patch that lies off this ground by half a body or more cannot be lain in from here.
    if (!(std::fabs(spot - x) < 13 * s))
        return std::nullopt;
    Random& r = ctx_.random;
    Plan p;
    // A spot no more than 4 away counts as reached, which avoids a tiny walk.
    if (std::fabs(spot - pos.x) > 4)
        p.push_back(step::Walk{spot, false});
    p.push_back(step::Face{r.chance(0.5)});
    if (r.chance(0.5))
        p.push_back(step::Pose{AnimKind::knead, r.rnd(1.5, 3)});
    if (energy > 0.7 && r.chance(0.5)) {
        p.push_back(step::Pose{AnimKind::roll, r.rnd(2, 3.5)});
        p.push_back(step::Pose{AnimKind::loaf, r.rnd(15, 40)});
        p.push_back(step::Pose{AnimKind::groom, r.rnd(2, 4)});
    } else {
        double sleepiness = profile.personality.sleepiness;
        // With sleepiness 0.4 the factor is 1 and the nap lasts 70 to 200 seconds; at 0.9 it is
        // half as long again.
        p.push_back(step::Pose{AnimKind::sleep, (sleepiness + 0.6) * r.rnd(70, 200)});
        p.push_back(step::Once{AnimKind::stretch});
    }
    return p;
}

std::optional<Plan> Cat::windowSitPlan(std::uint32_t window, std::optional<double> x, int attempt) {
    const World& world = ctx_.world;
    auto platform = world.platforms.find(window);
    // SeekWindow carries the count on, raised by one for each new try, so a window that cannot be
    // reached is given up once the count is past 5.
    if (attempt > 5 || !ctx_.settings->allowClimbing || platform == world.platforms.end())
        return std::nullopt;
    const bool onIt = support == Support::platform(window);
    // A pet already on the window moves only when a certain place is asked for.
    if (!x && onIt)
        return std::nullopt;

    const double s = scale();
    // Keeps only stretches wider than 36.4 * s. The spot stays 13 * s away from both ends, so a
    // stretch narrower than 26 * s would leave no valid place.
    std::vector<XRange> usable;
    for (const XRange& seg : platform->second.segments)
        if (seg.hi - seg.lo > 1.4 * 26 * s)
            usable.push_back(seg);
    if (usable.empty())
        return std::nullopt;

    Random& r = ctx_.random;
    double spot;
    if (!x) {
        const XRange* widest = &usable.front();
        for (const XRange& seg : usable)
            if (seg.hi - seg.lo > widest->hi - widest->lo)
                widest = &seg;
        spot = r.rnd(widest->lo + 13 * s, widest->hi - 13 * s);
    } else {
        // Inside a stretch the distance is 0. For x at 900 and stretches 100 to 400 and 700 to
        // 850, the second is nearer, and at scale 1 the spot becomes 837.
        auto distance = [&](const XRange& seg) {
            return *x < seg.lo ? seg.lo - *x : *x > seg.hi ? *x - seg.hi : 0.0;
        };
        const XRange* nearest = &usable.front();
        for (const XRange& seg : usable)
            if (distance(seg) < distance(*nearest))
                nearest = &seg;
        spot = clampInto(*x, nearest->lo + 13 * s, nearest->hi - 13 * s);
    }

    Plan arrive{step::Face{r.chance(0.5)}};
    const bool hushed = ctx_.settings->quietInCalls && ctx_.monitors.inCall();
    // During a call, when the user wants quiet, even a lively pet kneads and sleeps here instead
    // of loafing and looking around.
    if (energy >= 0.45 && !hushed) {
        arrive.push_back(step::Pose{AnimKind::loaf, r.rnd(20, 50)});
        arrive.push_back(step::Pose{AnimKind::lookAround, r.rnd(2, 4)});
        arrive.push_back(step::Pose{AnimKind::loaf, r.rnd(10, 30)});
    } else {
        arrive.push_back(step::Pose{AnimKind::knead, r.rnd(1.5, 3)});
        arrive.push_back(step::Pose{AnimKind::sleep, r.rnd(40, 120)});
    }
    // Less than 12 * s from the spot the pet settles where it is; otherwise it needs a route,
    // which may have to be sought again on the way.
    if (onIt && std::fabs(pos.x - spot) < 12 * s)
        return arrive;
    return route(spot, platform->second.y, Support::platform(window), arrive,
                 step::SeekWindow{window, spot, attempt + 1});
}

std::optional<Plan> Cat::visitPlan() {
    const bool onTop = support.kind == Support::Kind::platform;
    if (!onTop && support.kind != Support::Kind::floor)
        return std::nullopt;
    const World& world = ctx_.world;
    const Point pointer = ctx_.pointer.location;
    if (world.screenFor(pointer) != world.screenFor(pos))
        return std::nullopt;
    const double s = scale();
    Random& r = ctx_.random;
    const XRange range = walkRange();
    const double x = clampInto(pointer.x + 26 * s * r.rnd(-0.8, 0.8), range.lo, range.hi);
    // A pet already within 26 * s of the chosen place is near enough, and no visit is planned.
    if (!(std::fabs(x - pos.x) > 26 * s))
        return std::nullopt;
    Plan p;
    // From a window top more than 200 above or below the pointer the pet tries to jump down first.
    // Without a way down the plan still holds and starts with the walk.
    if (onTop && std::fabs(pointer.y - pos.y) > 200)
        if (auto down = jumpDownPlan())
            p = std::move(*down);
    p.push_back(step::Walk{x, false});
    p.push_back(step::FaceMouse{});
    p.push_back(step::Pose{AnimKind::happy, r.rnd(1, 1.8)});
    p.push_back(step::Hearts{});
    if (r.chance(0.5))
        p.push_back(step::Pose{AnimKind::loaf, r.rnd(10, 30)});
    else
        p.push_back(step::Pose{AnimKind::sleep, r.rnd(30, 90)});
    return p;
}

} // namespace px
