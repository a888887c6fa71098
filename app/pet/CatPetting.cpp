// Petting, the hearts it shows, the jealousy of the other pets and the thanks for a brought gift.
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/senses/PetSounds.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"

#include <algorithm>

namespace px {

bool Cat::quietForCall() const {
    return ctx_.settings->quietInCalls && ctx_.monitors.inCall();
}

void Cat::purrFor(double seconds) {
    if (ctx_.sounds)
        ctx_.sounds->purr(Speaker{id, profile, pos.x, ctx_.world.screenFor(pos).frame, hunger, thirst},
                          seconds);
}

void Cat::spawnHearts(int count) {
    for (int i = 0; i < count; ++i) {
        // Places are given for a pet facing right, on a picture 32 wide. The second heart starts
        // around 20; for a pet facing left it is mirrored to 12, and its sideways speed is
        // reversed too.
        double x = ctx_.random.rnd(-1, 1) + 3 * i + 17;
        double vx = ctx_.random.rnd(-2, 2);
        double vy = ctx_.random.rnd(9, 13);
        if (!facingRight) {
            x = 32 - x;
            vx = -vx;
        }
        particles.emplace_back(Glyph::heart, x, 2 * i + 24, vx, vy, 1.4 + 0.2 * i, ctx_.random);
    }
}

void Cat::petted() {
    // A dog waiting at the flap is let out; that is all the petting does.
    if (flapWaitSince) {
        if (isDog && !isOutside && !leavingSince)
            stepOutBriefly(true);
        return;
    }
    if (isDog) {
        if (expectFrom <= clock && clock < expectUntil) {
            // Closing the time span makes the reward count once. Setting broughtBallAt far back
            // does the same for a returned ball.
            expectUntil = 0;
            spawnHearts(4);
            changeAffection(0.02);
        }
        if (clock - broughtBallAt < 20) {
            broughtBallAt = -999;
            changeAffection(0.01);
        }
    }
    spawnHearts(3);

    // Strokes count as one series while no more than 20 seconds lie between them. The seventh in a
    // series annoys the pet and no longer prolongs its happiness.
    if (clock - lastPet > 20)
        recentPets = 0;
    int earlier = recentPets;
    recentPets = earlier + 1;
    lastPet = clock;
    if (recentPets >= 7)
        annoyedUntil = clock + 10;
    else
        happyUntil = clock + 20;
    // Each further stroke in a series earns less: 0.015 for the first, about 0.0094 for the second
    // and 0.0068 for the third.
    changeAffection(0.015 / (0.6 * earlier + 1));

    // A pet with little affection purrs only for the first two strokes of a series. Taking the
    // later end time keeps a short purr from cutting off a longer one.
    if (affection > 0.25 || recentPets <= 2) {
        double seconds = 3 + 3 * affection;
        purrUntil = std::max(purrUntil, clock + seconds);
        purrFor(seconds);
    }
    ctx_.roster.someonePetted(*this);

    // Hearts, affection and purring work anywhere, but the reactions from here on replace the plan
    // and need ground under the pet.
    if (!support.onGround())
        return;
    auto& r = ctx_.random;
    if (anim == AnimKind::sleep) {
        if (r.chance(0.25))
            interrupt({step::Once{AnimKind::stretch}, step::Pose{AnimKind::happy, 1.2}});
        return;
    }
    energy = std::min(energy + 0.05, 1.0);
    const double mouseX = ctx_.pointer.location.x;
    // A pet that is not fond of the user may walk off from the third stroke on. A fond one may
    // come closer instead, stopping 6.5 * s from the pointer on its own side. If neither happens,
    // it reacts on the spot.
    if (affection < 0.3 && recentPets >= 3 && r.chance(0.5)) {
        Plan p{step::Pose{AnimKind::lookAround, r.rnd(0.4, 0.8)}};
        Plan away = walkAwayPlan(mouseX);
        p.insert(p.end(), away.begin(), away.end());
        interrupt(std::move(p));
        return;
    }
    if (affection > 0.55 && r.chance(0.45)) {
        XRange range = walkRange();
        double quarter = 6.5 * scale();
        double target = clampInto(pos.x < mouseX ? mouseX - quarter : mouseX + quarter, range.lo, range.hi);
        double first = r.rnd(0.8, 1.3);
        double second = r.rnd(1.2, 2);
        double loaf = r.rnd(4, 10);
        interrupt({step::FaceMouse{}, step::Pose{AnimKind::happy, first}, step::Walk{target, false},
                   step::FaceMouse{}, step::Pose{AnimKind::happy, second}, step::Pose{AnimKind::loaf, loaf}});
        return;
    }
    Plan p{step::Pose{AnimKind::happy, r.rnd(1.4, 2.2)}};
    double u = r.rnd(0, 1);
    // With sociability 0.5 the pet rolls below 0.25, meows from there up to 0.6 and otherwise just
    // looks happy. Even at sociability 1 the share for rolling is only 0.375.
    if (u < (profile.personality.sociability + 0.5) * 0.25)
        p.push_back(step::Pose{AnimKind::roll, r.rnd(2, 3.5)});
    else if (u < 0.6)
        p.push_back(step::Once{AnimKind::meow});
    interrupt(std::move(p));
}

void Cat::jealous(PetId of) {
    const Cat* found = ctx_.roster.find(of);
    if (!found)
        return;
    const Cat& other = *found;
    if (clock < jealousUntil || !support.onGround() || !onSameGround(other.support, other.pos))
        return;
    if (isOutside || inBox || usingProp || anim == AnimKind::sleep)
        return;
    // Only a pet that is idle, posing, playing a single animation or walking is interrupted; other
    // steps are left to finish.
    bool calmStep = !current || step::is<step::Pose>(current) || step::is<step::Once>(current) ||
                    step::is<step::Walk>(current);
    if (!calmStep)
        return;
    // Set only after the tests have passed, so a moment when the pet could not react does not use
    // up the 90 seconds of rest.
    jealousUntil = clock + 90;
    XRange range = walkRange();
    double reach = 19.5 * scale();
    double target =
        clampInto(pos.x < other.pos.x ? other.pos.x - reach : other.pos.x + reach, range.lo, range.hi);
    auto& r = ctx_.random;
    Plan p{step::FaceCat{other.id}, step::Pose{AnimKind::lookAround, r.rnd(0.4, 0.9)},
           step::Walk{target, false}, step::FaceMouse{}, step::Once{AnimKind::meow}};
    if (r.chance(0.15)) {
        p.push_back(step::FaceCat{other.id});
        p.push_back(step::Hiss{});
    } else {
        p.push_back(step::Pose{AnimKind::idle, r.rnd(1.5, 3)});
        p.push_back(step::FaceMouse{});
        p.push_back(step::Once{AnimKind::meow});
    }
    interrupt(std::move(p));
}

void Cat::thanked() {
    happyUntil = clock + 25;
    spawnHearts(3);
    changeAffection(0.06);
    purrUntil = std::max(purrUntil, clock + 4);
    purrFor(4);
    // The hearts, the affection and the purring are given in any case; only the turn to the user
    // is left out when it would break off something else.
    if (support.onGround() && !isOutside && !usingProp && !inBox && !step::is<step::ChaseYarn>(current)) {
        auto& r = ctx_.random;
        double happy = r.rnd(1.2, 2);
        double idle = r.rnd(1, 2);
        interrupt({step::FaceMouse{}, step::Pose{AnimKind::happy, happy}, step::Pose{AnimKind::idle, idle}});
    }
}

} // namespace px
