// The user's hand: picking a pet up, carrying it and letting it go. While held the frame tick keeps
// the pet in the hand (CatMovement's inHand); after the release the air physics take over, and the
// next decision reads `justDropped` or `fleeing`.
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clock.h"
#include "kit/core/Random.h"

#include <algorithm>
#include <cmath>

namespace px {

namespace {

// The pointer must move this far from the press before the pet leaves the ground.
constexpr double pickUpDistance = 4;
constexpr std::size_t maxSamples = 8;
constexpr double throwWindow = 0.1;
constexpr double maxThrowSpeed = 2200;

double mediaNow(const PetContext& ctx) {
    static SystemMediaClock system;
    return ctx.mediaClock ? ctx.mediaClock->now() : system.now();
}

} // namespace

Cat::Throw Cat::throwOf(const std::vector<DragSample>& samples, double now) {
    const DragSample* first = nullptr;
    const DragSample* last = nullptr;
    for (const auto& s : samples) {
        if (now - s.t < throwWindow) {
            if (!first)
                first = &s;
            last = &s;
        }
    }
    Throw out;
    if (!first)
        return out;
    double dt = last->t - first->t;
    if (dt > 0.01)
        out.vel = {(last->p.x - first->p.x) / dt, (last->p.y - first->p.y) / dt};
    out.speed = std::hypot(out.vel.dx, out.vel.dy);
    if (out.speed > maxThrowSpeed) {
        double k = maxThrowSpeed / out.speed;
        out.vel = {out.vel.dx * k, out.vel.dy * k};
    }
    return out;
}

void Cat::mouseDown(Point at) {
    if (inBrawl)
        return;
    dragging = true;
    dragMoved = false;
    dragStart = at;
    dragSamples.assign(1, DragSample{mediaNow(ctx_), at});
    // Keep the pointer from the press to the release, wherever the drag goes.
    window_->holdPointer();
}

void Cat::mouseDragged(Point to) {
    if (!dragging)
        return;
    if (!dragMoved) {
        if (std::hypot(to.x - dragStart.x, to.y - dragStart.y) < pickUpDistance)
            return;
        pickUp();
    }
    if (support.kind != Support::Kind::held)
        return;
    pos = {to.x, to.y - 23 * scale()};
    if (dragSamples.size() >= maxSamples)
        dragSamples.erase(dragSamples.begin());
    dragSamples.push_back({mediaNow(ctx_), to});
    if (auto f = shownFrame())
        view_->show(f, facingRight, particles);
    place();
}

void Cat::pickUp() {
    dragMoved = true;
    homeX.reset();
    if (support.kind == Support::Kind::platform || support.kind == Support::Kind::floor)
        homeX = pos.x;
    // Claw marks of a slide start fading; either way the pet lets go of them.
    ctx_.roster.clawsLeft(id);
    support = Support::held();
    takeoff.reset();
    // Out of the box, the carried gift dropped, the prop and the claimed treats let go.
    releaseHeld();
    // Whatever the pet was doing ends the way every step ends (a fade-in shows again, a brawl
    // comes out of its cloud, half a hop stays where it got to).
    leaveStep();
    plan.clear();
    vel = {0, 0};
    leaping = false;
    grabbing.reset();
    if (zMode.kind != ZMode::Kind::front)
        setZ(ZMode::front());
    std::erase_if(particles, [](const Particle& p) { return p.glyph == Glyph::z; });
    particles.emplace_back(Glyph::bang, facingRight ? 23 : 9, 31, 0, 5, 0.7, ctx_.random);

    const auto& traits = profile.personality;
    double calmChance = 0.25 + 0.45 * traits.sociability - 0.25 * traits.shyness;
    double u = ctx_.random.rnd(0, 1);
    if (u < calmChance)
        holdMood = HoldMood::calm;
    else if (u < calmChance + (1 - calmChance) * 0.5)
        holdMood = HoldMood::wriggle;
    else
        holdMood = HoldMood::escape;
    holdTime = 0;
    escapeAt = ctx_.random.rnd(0.7, 2.2);
    setAnim(holdMood == HoldMood::calm ? AnimKind::dragged : AnimKind::struggle, false);
}

void Cat::releasePointer() {
    window_->releasePointer();
}

void Cat::mouseUp(Point) {
    bool wasDragging = dragging;
    dragging = false;
    jitter = {0, 0};
    releasePointer();
    if (!wasDragging)
        return;
    if (!dragMoved) {
        petted();
        return;
    }
    if (support.kind != Support::Kind::held)
        return;

    Throw t = throwOf(dragSamples, mediaNow(ctx_));
    if (holdMood == HoldMood::calm || ctx_.random.chance(0.3)) {
        justDropped = true;
    } else {
        fleeing = true;
        annoyedUntil = clock + 12;
        changeAffection(-0.01);
    }
    support = Support::air();
    supportFrame.reset();
    vel = t.vel;
    mayCatch = true;
    noCatch.reset();

    const double s = scale();
    if (t.speed < 300) {
        if (auto hit = ctx_.world.nearbyPlatform(pos.x, pos.y, 14 * s)) {
            land(*hit);
            return;
        }
    }
    if (t.speed < 600 && ctx_.settings->allowClimbing) {
        const World& world = ctx_.world;
        std::optional<std::uint32_t> best;
        double bestD = 0;
        for (const auto& [wid, ranges] : world.hangs) {
            std::optional<Rect> frame;
            if (wid == World::dockWindowID) {
                if (world.dock)
                    frame = world.dock->rect;
            } else {
                auto it = std::find_if(world.windows.begin(), world.windows.end(),
                                       [&](const TrackedWindow& w) { return w.id == wid; });
                if (it != world.windows.end())
                    frame = it->frame;
            }
            if (!frame)
                continue;
            double margin = 3.9 * s;
            bool holds = std::any_of(ranges.begin(), ranges.end(), [&](const XRange& r) {
                return pos.x >= r.lo + margin && pos.x <= r.hi - margin;
            });
            double d = std::fabs(pos.y - (frame->minY() - 29 * s));
            if (holds && d < 18 * s && (!best || d < bestD)) {
                best = wid;
                bestD = d;
            }
        }
        if (best) {
            if (auto w = world.window(*best)) {
                catchEdge(*best, w->frame);
                return;
            }
        }
    }
}

void Cat::changeAffection(double by) {
    affection = std::max(0.05, std::min(1.0, affection + by));
    ctx_.stores.saveAffection(*this);
}

} // namespace px
