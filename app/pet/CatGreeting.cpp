// Two reactions to the world beyond the desktop: greeting the user who came back, and startling at
// a notification banner.
#include "app/pet/Cat.h"

#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"

#include <algorithm>

namespace px {

// Builds the whole greeting as one plan and hands it to interrupt at the end. The parameter after
// is a pause before setting off; eager makes a cat run to the user, while a dog runs in any case.
// A pet that is held, fighting, outside, busy with a prop or passing through the flap is left
// alone.
void Cat::greet(double after, bool eager) {
    if (support.kind == Support::Kind::held || inBrawl || isOutside || usingProp ||
        step::is<step::ThroughFlap>(current))
        return;
    auto& r = ctx_.random;
    const double s = scale();
    Plan p;
    // A resting pet wakes up first, so that it does not jump straight from lying down into a run.
    if (anim == AnimKind::loaf || anim == AnimKind::sleep) {
        p.push_back(step::Pose{AnimKind::lookAround, r.rnd(0.4, 1)});
        p.push_back(step::Once{AnimKind::stretch});
    }
    if (after > 0)
        p.push_back(step::Pose{AnimKind::idle, after});
    if (zMode.kind != ZMode::Kind::front)
        p.push_back(step::Z{ZMode::front()});
    // If there is no way down, the pet greets from the platform it is on.
    if (support.kind == Support::Kind::platform)
        if (auto down = jumpDownPlan())
            p.insert(p.end(), down->begin(), down->end());

    const XRange range = walkRange();
    const Point mouse = ctx_.pointer.location;
    // With the pointer on another screen the pet greets near where it stands, as it could not walk
    // over there.
    const bool sameScreen = ctx_.world.screenFor(mouse) == ctx_.world.screenFor(pos);
    double base = sameScreen ? mouse.x : pos.x;
    // The random offset is up to half a body to either side, 39 at scale 3, so that pets greeting
    // together do not all aim for the same point.
    double spot = clampInto(base + r.rnd(-0.5, 0.5) * 26 * s, range.lo, range.hi);
    double d = 26 * s * 0.7;
    happyUntil = clock + 30;

    if (isDog) {
        p.push_back(step::Walk{spot, true});
        p.push_back(step::FaceMouse{});
        p.push_back(step::Pose{AnimKind::wag, r.rnd(2, 4)});
        p.push_back(step::Bark{});
        p.push_back(step::Hearts{});
        // The side is drawn at random, so the result can pass either end of the range and is
        // clamped at both.
        double x2 = r.chance(0.5) ? spot + d : spot - d;
        p.push_back(step::Walk{clampInto(x2, range.lo, range.hi), false});
        p.push_back(step::FaceMouse{});
        p.push_back(step::Pose{AnimKind::wag, r.rnd(1.5, 2.5)});
        p.push_back(step::Pose{AnimKind::pant, r.rnd(2, 3.5)});
        p.push_back(step::Pose{AnimKind::idle, r.rnd(1.5, 3)});
    } else {
        p.push_back(step::Walk{spot, eager});
        p.push_back(step::FaceMouse{});
        p.push_back(step::Trill{});
        p.push_back(step::Pose{AnimKind::happy, r.rnd(1, 1.8)});
        p.push_back(step::Hearts{});
        // The cat passes to the right of the spot and back to the left, 18.2 * s each way. The
        // spot already lies in the range, so each walk can only overshoot the end it heads for,
        // and one bound is enough.
        p.push_back(step::Walk{std::min(range.hi, spot + d), false});
        p.push_back(step::Walk{std::max(range.lo, spot - d), false});
        p.push_back(step::FaceMouse{});
        p.push_back(step::Pose{AnimKind::happy, r.rnd(1, 2)});
        p.push_back(step::Pose{AnimKind::idle, r.rnd(1.5, 3)});
    }
    interrupt(std::move(p));
}

// Picks one reaction by the pet's state and chance, testing the cases in order: a sleeper may doze
// on, a hidden pet ducks, a dog barks, a cat hisses or takes fright. fromX is where the scare
// comes from.
void Cat::startle(double fromX) {
    if (support.kind == Support::Kind::held || inBrawl || isOutside || clock < startleCooldown)
        return;
    // This returns before the cooldown is set, so a scare ignored here does not block the next
    // one.
    if (quietForCall())
        return;
    // The queued plan is searched as well: a pet on its way to the flap must not lose that trip to
    // an interrupt.
    if (step::is<step::ThroughFlap>(current) || step::is<step::FadeIn>(current) ||
        std::any_of(plan.begin(), plan.end(), [](const Step& s) { return step::is<step::ThroughFlap>(s); }))
        return;
    // The cooldown outlasts the fright by 3, so a row of banners cannot keep the pet scared
    // without a break.
    startleCooldown = clock + 12;
    scaredUntil = clock + 9;
    particles.emplace_back(Glyph::bang, facingRight ? 23 : 9, 31, 0, 7, 0.9, ctx_.random);

    auto& r = ctx_.random;
    const bool toRight = fromX > pos.x;
    // The chance is drawn only for a sleeper. In the other 65 percent it falls through and reacts
    // like a pet that is awake.
    if (anim == AnimKind::sleep && r.chance(0.35)) {
        interrupt(
            {step::Pose{AnimKind::lookAround, r.rnd(1.5, 3)}, step::Pose{AnimKind::sleep, r.rnd(40, 120)}});
    } else if (zMode.kind == ZMode::Kind::behind) {
        // It ducks where it hides (the plan names its place, so the interrupt does not bring it
        // out first) and comes out once the fright is over, as every hiding plan ends.
        double crouch = r.rnd(3, 6);
        interrupt({step::Z{zMode}, step::Pose{AnimKind::crouch, crouch},
                   step::Pose{AnimKind::lookAround, r.rnd(2, 4)}, step::Z{ZMode::front()}});
    } else if (isDog) {
        interrupt({step::Face{toRight}, step::Bark{}, step::Once{AnimKind::meow},
                   step::Pose{AnimKind::lookAround, r.rnd(2, 4)}});
    } else if (r.chance(0.15)) {
        // About one cat in seven stands its ground: it faces the scare and hisses, and scaredFrom
        // is left unset.
        interrupt({step::Face{toRight}, step::Once{AnimKind::arch}, step::Hiss{},
                   step::Pose{AnimKind::lookAround, r.rnd(2, 4)}});
    } else {
        Plan p;
        if (zMode.kind != ZMode::Kind::front)
            p.push_back(step::Z{ZMode::front()});
        p.push_back(step::Face{toRight});
        p.push_back(step::Once{AnimKind::arch});
        // Of all the reactions here only this one records where the scare came from; the plan
        // itself ends with the arched back.
        scaredFrom = fromX;
        interrupt(std::move(p));
    }
}

} // namespace px
