// Going out through the cat flap and coming back in: a dog that must go out and waits at the flap,
// short outings, the way to the flap, leaving and arriving.
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Clock.h"
#include "kit/core/Numbers.h"

#include <cmath>

namespace px {

namespace {

// The screen's area up to the top of its work area: where the middle of a room is.
Rect roomOf(const Screen& s) {
    return {s.frame.x, s.frame.y, s.frame.width, s.visibleFrame.maxY() - s.frame.minY()};
}

} // namespace

// Without a wall clock the time stays at 0, so a stay outside then counts as no time at all.
double Cat::wallNow() const {
    return ctx_.wall ? ctx_.wall->now() : 0;
}

// ---------------------------------------------------------------- a dog that must go out

std::optional<Plan> Cat::mustGoOutPlan() {
    auto flap = ctx_.items.flap();
    // Any reason not to wait also forgets the wait, so the next need starts with a fresh time and
    // limit. Otherwise the first call sets both and later calls leave them alone.
    if (!isDog || bladder < 0.8 || leavingSince || isOutside || !flap || !(flap->targetAlpha > 0) ||
        ctx_.roster.isAway()) {
        flapWaitSince.reset();
        return std::nullopt;
    }
    if (!flapWaitSince) {
        flapWaitSince = clock;
        flapWaitLimit = uniform(60, 90);
        note(" must go out (bladder " + num::fixed(bladder, 2) + ")");
    }
    // Two things end the wait: a nearly full bladder, or the limit of 60 to 90 seconds drawn when
    // the wait began.
    if (bladder >= 0.95 || clock - *flapWaitSince >= flapWaitLimit)
        return Plan{step::StepOut{}};

    double s = scale();
    Screen screen = ctx_.world.screenFor({flap->x, flap->floorY});
    double mid = roomOf(screen).midX();
    // The waiting place lies 23.4 * s from the flap, toward the middle of the room. With the flap
    // at 1400, the middle at 720 and scale 3 it is 1329.8, and the dog then faces right, to the
    // flap.
    double spot = flap->x + 26 * s * 0.9 * (flap->x >= mid ? -1 : 1);
    Plan arrive{step::Face{flap->x >= spot}, step::WaitAtFlap{uniform(10, 15)}};
    if (support.kind == Support::Kind::floor && ctx_.world.screenFor(pos) == screen) {
        Plan p{step::Walk{freeX(spot), bladder > 0.9}};
        p.insert(p.end(), arrive.begin(), arrive.end());
        return p;
    }
    if (auto p = route(spot, flap->floorY, Support::floor(), arrive, step::Pose{AnimKind::idle, 1}))
        return p;
    // No way leads to the waiting place, so the dog steps out without waiting there.
    return Plan{step::StepOut{}};
}

void Cat::waitingAtFlap(double seconds) {
    // The limits from mustGoOutPlan are tested on each call as well, so a dog that can no longer
    // wait does not have to sit out the rest of this step.
    if (bladder >= 0.95 || (flapWaitSince && clock - *flapWaitSince >= flapWaitLimit)) {
        finishStep();
        plan = {step::StepOut{}};
        return;
    }
    if (stepTime < seconds)
        return;
    finishStep();
    // Nobody opened the door: the dog goes to ask the user, and comes back to the flap after.
    Point p = ctx_.pointer.location;
    if (!(ctx_.world.screenFor(p) == ctx_.world.screenFor(pos)))
        return;
    // Stops 15.6 * s short of the pointer, on the side the dog comes from: from 200 to a pointer
    // at 800 with scale 2, that is 768.8. The walkable range may shorten the way further.
    double t = p.x + 26 * scale() * 0.6 * (pos.x < p.x ? -1 : 1);
    XRange r = walkRange();
    t = clampInto(t, r.lo, r.hi);
    plan = {step::Walk{t, false}, step::FaceMouse{}, step::Pose{AnimKind::wag, uniform(1.2, 2)}};
}

// ---------------------------------------------------------------- short outings

void Cat::stepOutBriefly(bool byHuman) {
    if (isOutside || leavingSince)
        return;
    note(byHuman ? " steps out for a moment (let out)" : " steps out for a moment");
    flapWaitSince.reset();
    // Both marks must be set before goOut. While the app is paused goOut calls leave directly, and
    // leave reads briefOut to set the time of return.
    briefOut = true;
    letOutByHuman = byHuman;
    goOut(0);
    // If the dog is still here, it wags first and then follows the plan that goOut has just made.
    if (!isOutside)
        insertFront({step::Pose{AnimKind::wag, uniform(0.8, 1.4)}});
}

void Cat::letOut() {
    if (isDog && !isOutside && !leavingSince)
        stepOutBriefly(true);
}

void Cat::backFromBriefOut() {
    // comeIn calls this for each return, so a longer stay outside has to pass through without
    // effect.
    if (!briefOut)
        return;
    note(" is back in after stepping out");
    briefOut = false;
    briefBackAt.reset();
    bladder = 0;
    if (letOutByHuman) {
        affection = std::min(1.0, std::max(0.05, affection + 0.01));
        ctx_.stores.saveAffection(*this);
    }
    letOutByHuman = false;
    ctx_.stores.saveNeeds({this});
}

// ---------------------------------------------------------------- going out

void Cat::goOut(double after) {
    // A second request while the pet is on its way changes nothing, so the start time and the
    // number of attempts keep counting from the first.
    if (isOutside || leavingSince)
        return;
    if (ctx_.settings->paused) {
        leave(false);
        return;
    }
    goOutAttempts = 0;
    leavingSince = clock;
    Plan p;
    if (after > 0)
        p.push_back(step::Pose{AnimKind::lookAround, after});
    p.push_back(step::Z{ZMode::front()});
    p.push_back(step::GoOut{});
    // In the hand, on a wall and in a slide the plan does not advance. The pet is made to fall
    // first, and the way out begins once it has come down.
    switch (support.kind) {
    case Support::Kind::held:
        // Out of the user's hand first.
        dragging = false;
        releasePointer();
        jitter = {};
        [[fallthrough]];
    case Support::Kind::wall:
    case Support::Kind::slide:
        startFalling();
        plan = std::move(p);
        break;
    default:
        interrupt(std::move(p));
        break;
    }
}

std::optional<Plan> Cat::goOutPlan() {
    // Routes that cover only part of the way end in another GoOut step, which asks for a plan
    // again. The count keeps this from going on without end: after 12 attempts the pet jumps
    // straight to the flap.
    ++goOutAttempts;
    if (support.kind == Support::Kind::hang)
        return Plan{step::LetGo{}, step::GoOut{}};
    auto flap = ctx_.items.flap();
    // Without a flap to walk to the pet simply fades out where it is.
    if (!flap || !(flap->targetAlpha > 0))
        return Plan{step::ThroughFlap{}};
    double s = scale();
    // Aims 15.6 * s short of the flap on the pet's own side, then turns to it and goes through.
    // With the flap at 1000, scale 3 and the pet to its left, the jump ends at 953.2.
    auto fallback = [&] {
        bool right = flap->x >= pos.x;
        double j = right ? flap->x - 26 * s * 0.6 : flap->x + 26 * s * 0.6;
        return Plan{step::Face{right}, step::Jump{{j, flap->floorY}}, step::Face{right}, step::ThroughFlap{}};
    };
    if (goOutAttempts > 12)
        return fallback();
    Point at{flap->x, flap->floorY};
    if (support.kind == Support::Kind::floor && !(ctx_.world.screenFor(pos) == ctx_.world.screenFor(at))) {
        // On another screen's floor: to its end nearest the flap and across.
        XRange r = walkRange();
        XRange seg = ctx_.world.floorSegment(at);
        // The jump starts at the point of this floor nearest to the flap and goes 26 * s further,
        // but ends at least 13 * s inside the other floor. At scale 3, from 1400 to a floor
        // starting at 1440, the target 1478 becomes 1479.
        double e = clampInto(flap->x, r.lo, r.hi);
        double l = e <= flap->x ? e + 26 * s : e - 26 * s;
        l = clampInto(l, seg.lo + 13 * s, seg.hi - 13 * s);
        return Plan{step::Walk{e, true}, step::Face{e <= l}, step::Jump{{l, flap->floorY}}, step::GoOut{}};
    }
    Plan arrive{step::Face{flap->x >= pos.x}, step::ThroughFlap{}};
    if (auto p = route(flap->x, flap->floorY, Support::floor(), arrive, step::GoOut{}))
        return p;
    return fallback();
}

void Cat::releaseHeld() {
    // The gift is put down where the pet is and counts as brought home.
    dropGift();
    // A fetching dog drops the ball where it is.
    if (fetchPhase || holdsBall())
        endFetch(true);
    if (inBox)
        leaveBox();
    boxLift = 0;
    hop.reset();
    if (usingProp)
        ctx_.items.releaseProps(id);
    usingProp.reset();
    propWorked = false;
    // Treats are released whether or not a prop was in use, so that nothing stays taken by a pet
    // that is outside.
    ctx_.items.releaseTreats(id);
}

void Cat::leave(bool timedOut) {
    // This is empty when a paused app sent the pet out directly; there is then no walk to the flap
    // to report.
    if (leavingSince) {
        auto flap = ctx_.items.flap();
        ctx_.roster.noteEvent("leave: " + profile.name + " " +
                              (timedOut ? "gone where it stood (time limit)" : "through the flap") +
                              " after " + num::fixed(clock - *leavingSince, 1) +
                              " s at x=" + std::to_string(truncatedInt(pos.x)) +
                              ", flap x=" + std::to_string(truncatedInt(flap ? flap->x : 0)));
        leavingSince.reset();
    }
    ctx_.roster.wentOut(profile.id);
    // The return of a brief outing is set 15 to 30 seconds ahead on the wall clock, the same clock
    // that measures the time outside.
    if (briefOut)
        briefBackAt = wallNow() + uniform(15, 30);
    releaseHeld();
    outsideSince = wallNow();
    isOutside = true;
    plan.clear();
    leaveStep();
    flapWaitSince.reset();
    window_->orderOut();
    ctx_.roster.clawsRemoved(id);
    inBrawl = false;
    window_->setAlpha(1);
}

// ---------------------------------------------------------------- coming in

void Cat::comeIn(double x, double floorY, std::optional<double> introduceAt) {
    Screen screen = ctx_.world.mainScreen().value_or(ctx_.world.screenFor({x, floorY}));
    Rect room = roomOf(screen);
    double mid = room.midX(), w = room.width, s = scale();

    // A clean start: nothing half done from before the pet went out.
    isOutside = false;
    plan.clear();
    leaveStep();
    leavingSince.reset();
    inBox = false;
    boxLift = 0;
    hop.reset();
    leaping = false;
    grabbing.reset();
    noCatch.reset();
    takeoff.reset();
    mayCatch = false;
    dragging = false;
    releasePointer();
    jitter = {};
    inBrawl = false;
    // Position and support have to be in place before the plans are made: the gift plan below
    // compares the pet's screen with the pointer's and asks for the walkable range.
    pos = {x, floorY};
    support = Support::floor();
    supportFrame.reset();
    vel = {0, 0};
    setZ(ZMode::front());

    facingRight = mid > x;
    // Walks in by 12 to 50 percent of the room's width, toward the middle. On a width of 1440,
    // coming in at 1400 with a share of 0.25 leads to 1040 before freeX adjusts it.
    double f = uniform(0.12, 0.5) * (mid > x ? 1 : -1);
    double walkIn = freeX(x + w * f);
    if (isDog)
        plan = {step::FadeIn{}, step::Once{AnimKind::shake}, step::Walk{walkIn, false},
                step::Pose{AnimKind::wag, uniform(2, 3.5)}, step::Pose{AnimKind::lookAround, uniform(2, 4)}};
    else
        plan = {step::FadeIn{}, step::Walk{walkIn, false}, step::Once{AnimKind::meow},
                step::Pose{AnimKind::lookAround, uniform(2, 4)}};

    // The time outside has to be read before its start is cleared. A clock that was set back in
    // the meantime gives 0 instead of a negative time.
    double outsideFor = outsideSince ? std::max(0.0, wallNow() - *outsideSince) : 0;
    outsideSince.reset();
    // Copied first because backFromBriefOut clears the mark, and a pet back from a brief outing is
    // not asked for a gift. An introduction also comes before a gift.
    bool wasBrief = briefOut;
    backFromBriefOut();

    if (introduceAt) {
        happyUntil = clock + 25;
        plan = {step::FadeIn{},
                step::Walk{freeX(*introduceAt), false},
                step::FaceMouse{},
                step::Trill{},
                step::Pose{AnimKind::happy, uniform(3.5, 4.5)},
                step::Pose{AnimKind::idle, uniform(1.5, 2.5)},
                step::Pose{AnimKind::lookAround, uniform(2, 4)}};
    } else if (!wasBrief && ctx_.items.maybeGift(id, outsideFor)) {
        // A present for the user, laid at their feet.
        carrying = true;
        // With the pointer on another screen the gift goes to the ordinary walk-in spot. Otherwise
        // it is laid within 15.6 * s of the pointer, as far as the floor reaches.
        double target = walkIn;
        Point p = ctx_.pointer.location;
        if (ctx_.world.screenFor(p) == ctx_.world.screenFor(pos)) {
            XRange r = walkRange();
            target = clampInto(p.x + uniform(-0.6, 0.6) * 26 * s, r.lo, r.hi);
        }
        plan = {
            step::FadeIn{},    step::Walk{target, std::fabs(target - x) > 500}, step::FaceMouse{},
            step::DropGift{},  step::Pose{AnimKind::happy, uniform(1.5, 2.5)},  step::Once{AnimKind::meow},
            step::FaceMouse{}, step::Pose{AnimKind::idle, uniform(2, 4)}};
    }

    setAnim(AnimKind::walk, false);
    // The plan starts with a fade in, so the window has to be transparent, filled and placed
    // before it is ordered to the front. Otherwise the pet would flash up at full strength,
    // perhaps in its old place.
    window_->setAlpha(0);
    if (auto frame = shownFrame())
        view_->show(frame, facingRight, particles);
    place();
    window_->orderFront();
}

} // namespace px
