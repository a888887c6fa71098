#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Random.h"

#include <cmath>

namespace px {

void Cat::startFalling() {
    // The window it hung under or stood on is no catch in this fall: a pet dropping through a
    // top does not grab the same window's underside on its way past.
    noCatch = support.kind == Support::Kind::hang || support.kind == Support::Kind::platform
                  ? std::optional<std::uint32_t>(support.windowID)
                  : std::nullopt;
    takeOff();
    support = Support::air();
    vel = {0, 0};
    leaping = false;
    grabbing.reset();
    mayCatch = true;
    plan.clear();
    leaveStep();
    // The bowl, fountain or litter box it was using is free for others; the gift in its mouth, the
    // ball of a game and the treats it is after stay its own. It is out of the box it sat in.
    if (usingProp)
        ctx_.items.releaseProps(id);
    usingProp.reset();
    propWorked = false;
    leaveBox();
    boxLift = 0;
    if (!zMode.isFront())
        setZ(ZMode::front());
}

void Cat::launch(Point target) {
    double dx = target.x - pos.x, dy = target.y - pos.y;
    double t = std::max(std::fabs(dx) / 520, 0.42);
    if (dy > 0)
        t = std::max(t, 1.3 * std::sqrt(2 * dy / gravity));
    vel = {dx / t, gravity / 2 * t + dy / t};
    if (std::fabs(dx) > 2)
        facingRight = dx > 0;
    takeOff();
    support = Support::air();
    leaping = true;
    mayCatch = false;
    leaveStep();
    setAnim(AnimKind::jump, false);
}

void Cat::takeOff() {
    takeoff.reset();
    if (support.kind == Support::Kind::platform)
        takeoff = support.windowID;
}

void Cat::letGo() {
    if (support.kind != Support::Kind::hang)
        return;
    mayCatch = true;
    noCatch = support.windowID;
    support = Support::air();
    vel = {facingRight ? 25.0 : -25.0, 0};
    leaping = true;
    leaveStep();
    setAnim(AnimKind::leapDown, false);
}

void Cat::catchEdge(std::uint32_t windowID, const Rect& frame) {
    double s = scale();
    grabbing.reset();
    takeoff.reset();
    mayCatch = false;
    leaping = false;
    vel = {0, 0};
    support = Support::hang(windowID);
    supportFrame = frame;
    pos.y = frame.minY() - 29 * s;
    timeOnSupport = 0;
    leaveStep();
    current = step::Pose{AnimKind::hang, ctx_.random.rnd(0.35, 0.7)};
    setAnim(AnimKind::hang, false);
    jitter = {0, -s};
    note(" hangs under " + std::to_string(windowID));
}

void Cat::endSlide() {
    ctx_.roster.clawsLeft(id);
    support = Support::air();
    vel = {0, 0};
    leaping = true;
    leaveStep();
}

void Cat::land(const LandingHit& hit) {
    grabbing.reset();
    takeoff.reset();
    mayCatch = false;
    double v = vel.dy;
    pos.y = hit.y;
    vel = {0, 0};
    leaping = false;
    support = hit.support;
    timeOnSupport = 0;
    if (hit.support.kind == Support::Kind::platform) {
        if (auto w = ctx_.world.window(hit.support.windowID))
            supportFrame = w->frame;
        else
            supportFrame.reset();
    }
    if (zMode.kind == ZMode::Kind::on)
        setZ(ZMode::front());
    leaveStep();
    current = step::Pose{AnimKind::crouch, v < -1000 ? 0.35 : 0.18};
    setAnim(AnimKind::crouch, false);
}

void Cat::resolveOverlap(double dt) {
    overlapTimer += dt;
    if (!(overlapTimer > 1))
        return;
    if (usingProp || inBox)
        return;
    overlapTimer = 0;

    double s = scale();
    bool asleep = anim == AnimKind::sleep;
    bool giveWay = false;
    for (Cat* other : ctx_.roster.pets()) {
        if (other == this || other->isOutside)
            continue;
        if (other->support.kind != Support::Kind::platform && other->support.kind != Support::Kind::floor)
            continue;
        if (!onSameGround(other->support, other->pos))
            continue;
        if (!(std::fabs(other->pos.x - pos.x) < 10.4 * s))
            continue;
        if (step::is<step::Walk>(other->current))
            continue;
        if (other->usingProp) {
            giveWay = true;
            break;
        }
        bool otherAsleep = other->anim == AnimKind::sleep;
        if (!asleep && otherAsleep) {
            giveWay = true;
            break;
        }
        if (asleep && !otherAsleep)
            continue;
        // Both the same: the pet with the later id gives way, seen the same from both sides.
        if (id >= other->id) {
            giveWay = true;
            break;
        }
    }
    if (!giveWay)
        return;
    double to = freeX(pos.x);
    if (!(std::fabs(to - pos.x) > 4))
        return;
    finishStep();
    Plan aside;
    if (asleep)
        aside.push_back(step::Once{AnimKind::stretch});
    aside.push_back(step::Walk{to, false});
    if (asleep)
        aside.push_back(step::Pose{AnimKind::loaf, ctx_.random.rnd(4, 10)});
    else
        aside.push_back(step::Pose{AnimKind::idle, ctx_.random.rnd(1, 3)});
    plan.insert(plan.begin(), aside.begin(), aside.end());
}

} // namespace px
