// A dog fetching the ball: it chases it, catches it in the air or picks it up, carries it back
// to the user, drops it and presents it, and waits for the next throw; it tires after a few
// throws, barks under a ball it cannot reach, and one dog sometimes keeps the ball.
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/senses/PetSounds.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"

#include <cmath>
#include <string>

namespace px {

namespace {
// True for every support other than air and held, so a ball still rolling along the ground counts
// as resting too; the chase looks at its roll separately.
bool rests(const Support& s) {
    return s.kind != Support::Kind::air && s.kind != Support::Kind::held;
}
} // namespace

// Ownership is read from the ball itself, so it turns false as soon as the ball is gone or another
// pet has it.
bool Cat::holdsBall() const {
    auto ball = ctx_.items.toy(ToyKind::ball);
    return ball && ball->heldBy == id;
}

// Throws count towards one round as long as the pauses between fetches stay at 300 or less on the
// clock. After a longer pause the count restarts and a new stamina of 3 to 6 throws is drawn.
void Cat::startFetch() {
    if (clock - fetchLast > 300) {
        fetchThrows = 0;
        fetchStamina = 3 + int(ctx_.random.integer(0, 3));
    }
    note(" fetches the ball (throw " + std::to_string(fetchThrows + 1) + " of " +
         std::to_string(fetchStamina) + ")");
    interrupt({step::Pose{AnimKind::crouch, uniform(0.25, 0.5)}, step::Fetch{}});
    // With no phase set, fetching() falls back to the chase.
    fetchPhase.reset();
}

// Lets go of the ball if the dog has it and clears the phase, but leaves the current step alone,
// so callers finish the step themselves. With dropBall the ball gets a small toss, 60 forwards and
// 80 up; without it no velocity is passed. The time kept here decides in startFetch whether the
// next throw belongs to the same round.
void Cat::endFetch(bool dropBall) {
    if (holdsBall()) {
        if (dropBall)
            ctx_.items.dropBall(id, Vec{facingRight ? 60.0 : -60.0, 80});
        else
            ctx_.items.dropBall(id, std::nullopt);
    }
    fetchPhase.reset();
    fetchLast = clock;
}

// Does nothing while no phase is set, which includes a first chase that has not yet moved on to
// another phase; there fetching() notices a missing ball itself. The step is finished only if it
// is the fetch, but the rest of the plan is replaced by a puzzled look around either way.
void Cat::lostBall() {
    if (!fetchPhase)
        return;
    endFetch(false);
    if (step::is<step::Fetch>(current))
        finishStep();
    plan = {step::Pose{AnimKind::lookAround, uniform(0.8, 1.5)}};
}

// Runs the current phase for one frame. The usual path is chase, grab, carry, present; a ball on
// another platform leads from chase to under and back, and a grab can end in keep. Phases change
// through go(), which also restarts the phase time that the limits below are measured against.
void Cat::fetching(double dt) {
    auto ball = ctx_.items.toy(ToyKind::ball);
    if (!ball) {
        endFetch(false);
        finishStep();
        return;
    }
    fetchPhaseTime += dt;
    double s = scale(), v = ctx_.settings->speed, body = 26 * s;
    XRange range = walkRange();
    auto clamped = [&](double x) { return clampInto(x, range.lo, range.hi); };
    auto go = [&](FetchPhase p) {
        fetchPhase = p;
        fetchPhaseTime = 0;
    };
    // The follow-up plan is set after finishStep, so it replaces whatever is queued by then; with
    // nullopt the queue stays as finishStep left it.
    auto giveUp = [&](std::optional<Plan> then) {
        endFetch(false);
        finishStep();
        if (then)
            plan = std::move(*then);
    };
    // Speeds are given for scale 3: with c = 300 and speed setting 1, a pet at scale 3 runs at 300
    // and one at scale 2 at 200.
    auto towards = [&](double x, double c) { moveToward(x, c * s / 3 * v, dt); };
    Point pointer = ctx_.pointer.location;

    switch (fetchPhase.value_or(FetchPhase::chase)) {
    case FetchPhase::chase: {
        // Another pet was faster or the ball is being held, so the dog stops and wags instead of
        // running after it. Its own hold is left out of the test.
        if ((ball->heldBy && *ball->heldBy != id) || ball->support.kind == Support::Kind::held) {
            giveUp(Plan{step::Pose{AnimKind::idle, uniform(0.8, 1.5)},
                        step::Pose{AnimKind::wag, uniform(0.8, 1.4)}});
            return;
        }
        if (fetchPhaseTime > 25) {
            giveUp(std::nullopt);
            return;
        }
        double dx = ball->pos.x - pos.x, dir = dx >= 0 ? 1 : -1;
        double mouth = pos.x + 11 * s * dir;
        // The catch window at scale 3: the body is 78, so the ball must be within 35.1 of the
        // mouth sideways and between 12 below and 85.8 above the feet.
        if (ball->support.kind == Support::Kind::air && std::fabs(ball->pos.x - mouth) < body * 0.45 &&
            ball->pos.y > pos.y - 4 * s && ball->pos.y < pos.y + body * 1.1) {
            facingRight = dx >= 0;
            ctx_.items.holdBall(id);
            shows(AnimKind::catchBall);
            go(FetchPhase::grab);
            return;
        }
        if (rests(ball->support)) {
            // A ball on a platform the dog does not stand on cannot be reached by running, so it
            // waits below instead.
            if (!onSameGround(ball->support, ball->pos) && ball->support.kind == Support::Kind::platform) {
                go(FetchPhase::under);
                return;
            }
            // A ball rolling at 200 or faster is not picked up; the dog keeps running after it
            // until it slows down.
            if (std::fabs(ball->pos.x - mouth) < body * 0.3 && std::fabs(ball->roll) < 200) {
                facingRight = dx >= 0;
                ctx_.items.holdBall(id);
                shows(AnimKind::eat);
                go(FetchPhase::grab);
                return;
            }
        }
        // Stopping 9.9 * s short of the ball puts the mouth, 11 * s ahead, right over it. At scale
        // 3 the mouth ends 3.3 past the ball, and even with the 9 of slack below it stays inside
        // the pick-up reach of 23.4.
        double t = clamped(ball->pos.x - dir * 9.9 * s);
        if (std::fabs(t - pos.x) < 3 * s) {
            shows(AnimKind::crouch);
        } else {
            towards(t, 300);
            shows(AnimKind::run);
        }
        return;
    }
    case FetchPhase::grab: {
        // The animation chosen in the chase tells an air catch, which takes 0.6, from a pick-up,
        // which takes 0.45.
        if (fetchPhaseTime < (anim == AnimKind::catchBall ? 0.6 : 0.45))
            return;
        ++fetchThrows;
        if ((profile.sprite == "frieda" || profile.id == "frieda") && ctx_.random.unit() < 0.25) {
            note(" keeps the ball");
            go(FetchPhase::keep);
            // In the keep phase this field holds the time to let go of the ball, not the next
            // bark.
            fetchBarkAt = clock + uniform(20, 40);
        } else {
            go(FetchPhase::carry);
        }
        return;
    }
    case FetchPhase::carry: {
        Rect mine = ctx_.world.screenFor(pos).frame;
        double target;
        // The dog goes to the pointer only if that is on its own screen and in the lower half,
        // since y grows upwards. Otherwise it heads for the x of the last throw, or the pointer's
        // x if there was none.
        if (ctx_.world.screenFor(pointer).frame == mine && pointer.y < mine.midY()) {
            target = pointer.x;
        } else {
            auto thrown = ctx_.items.lastThrow();
            target = thrown ? thrown->x : pointer.x;
        }
        // Without the clamp a target beyond the walkable ground would never come within reach, and
        // the carry would not end.
        target = clamped(target);
        if (std::fabs(pos.x - target) < 3 * s) {
            if (holdsBall())
                ctx_.items.dropBall(id, Vec{facingRight ? 60.0 : -60.0, 80});
            broughtBallAt = clock;
            facingRight = pointer.x >= pos.x;
            note(" brought the ball back");
            go(FetchPhase::present);
            return;
        }
        towards(target, 150);
        shows(AnimKind::carry);
        return;
    }
    case FetchPhase::present: {
        double t = fetchPhaseTime;
        if (t < 0.7) {
            shows(AnimKind::crouch);
        } else if (t < 2.3) {
            shows(AnimKind::wag);
        } else if (fetchThrows >= fetchStamina) {
            note(" is tired of fetching");
            endFetch(false);
            finishStep();
            // This must follow endFetch, which sets fetchLast to now. The old value makes the next
            // startFetch open a new round with fresh stamina.
            fetchLast = -999;
            plan = {step::Pose{AnimKind::pant, uniform(4, 7)}, step::Pose{AnimKind::loaf, uniform(20, 40)}};
        } else {
            facingRight = pointer.x >= pos.x;
            shows(AnimKind::idle);
            // The wait for another throw starts at 2.3, so it lasts 15.
            if (t > 17.3)
                giveUp(std::nullopt);
        }
        return;
    }
    case FetchPhase::under: {
        double target = clamped(ball->pos.x);
        bool far = std::fabs(target - pos.x) >= 3 * s;
        if (far) {
            towards(target, 260);
            shows(AnimKind::run);
        }
        // Barking starts once the dog stands below the ball, or after 4 if it has not got there,
        // and repeats every 2 to 3.5.
        if (!far || fetchPhaseTime > 4) {
            shows(AnimKind::idle);
            if (clock >= fetchBarkAt) {
                fetchBarkAt = clock + uniform(2, 3.5);
                if (ctx_.sounds)
                    ctx_.sounds->bark(
                        Speaker{id, profile, pos.x, ctx_.world.screenFor(pos).frame, hunger, thirst});
            }
        }
        // The ball has come down to the dog's own ground, so the normal chase can take over again.
        if (rests(ball->support) && onSameGround(ball->support, ball->pos)) {
            go(FetchPhase::chase);
            return;
        }
        if (fetchPhaseTime > 10) {
            note(" can't reach the ball");
            giveUp(Plan{step::Pose{AnimKind::lookAround, uniform(1, 2)}});
        }
        return;
    }
    case FetchPhase::keep: {
        shows(AnimKind::loaf);
        if (clock >= fetchBarkAt) {
            endFetch(true);
            finishStep();
        }
        return;
    }
    }
}

} // namespace px
