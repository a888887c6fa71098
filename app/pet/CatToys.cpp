// The pet's side of the box, the surprise cup and a thrown toy: getting into the box and resting
// there, walking behind the cup and pushing it off its window, chasing what was thrown and
// looking when the cup crashes down.
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Random.h"

#include <cmath>

namespace px {

namespace {
// Legs toward the box or the cup before the pet gives up on it.
constexpr int maxToyAttempts = 8;
} // namespace

// Plans a rest in the box, or gives nothing when there is no resting box with room for one more.
std::optional<Plan> Cat::seekBoxPlan() {
    auto box = ctx_.items.toy(ToyKind::box);
    if (!box || !box->rests() || box->occupants >= 2)
        return std::nullopt;
    // A box out of reach is given up after a few legs rather than walked at for ever.
    if (++toyAttempts > maxToyAttempts)
        return std::nullopt;
    double s = scale();
    // The pet stops beside the box on the side it is already on. With scale 1, a box 40 wide at x
    // 100 and a pet at 50, the offset is 27.8 and the target 72.2, so it faces right.
    double offset = box->width / 2 + 7.8 * s;
    double target = pos.x < box->pos.x ? box->pos.x - offset : box->pos.x + offset;
    Plan rest;
    if (energy < 0.4 || quietForCall())
        rest = {step::Pose{AnimKind::knead, uniform(1.5, 3)}, step::Pose{AnimKind::sleep, uniform(60, 180)}};
    else
        rest = {step::Pose{AnimKind::loaf, uniform(15, 45)}, step::Pose{AnimKind::lookAround, uniform(3, 6)},
                step::Pose{AnimKind::loaf, uniform(10, 30)}};
    Plan p{step::Face{box->pos.x > target}, step::Pose{AnimKind::crouch, uniform(0.3, 0.7)}, step::IntoBox{}};
    p.insert(p.end(), rest.begin(), rest.end());
    p.push_back(step::OutOfBox{});
    // Close enough to climb in from here. Otherwise route gets the same plan for the arrival, and
    // a SeekBox step with which to look again.
    if (onSameGround(box->support, box->pos) && std::fabs(pos.x - target) < 12 * s)
        return p;
    return route(target, box->pos.y, box->support, p, step::SeekBox{});
}

std::optional<Plan> Cat::seekCupPlan() {
    auto cup = ctx_.items.toy(ToyKind::cup);
    if (!cup || cup->support.kind != Support::Kind::platform || cup->tipped)
        return std::nullopt;
    if (++toyAttempts > maxToyAttempts)
        return std::nullopt;
    auto stretch = ctx_.world.segment(cup->support.windowID, cup->pos.x);
    if (!stretch)
        return std::nullopt;
    // Pushes toward the nearer end of the stretch: on 0 to 1000 with the cup at 300, the right
    // side has 700 left and the left 300, so dir is -1.
    double dir = (stretch->hi - cup->pos.x) > (cup->pos.x - stretch->lo) ? -1 : 1;
    double s = scale();
    // The pet stands on the far side of the cup from that end, so that its blows send the cup the
    // right way.
    double stand = cup->pos.x - (cup->width / 2 + 0.42 * 26 * s) * dir;
    Plan p{step::Face{dir > 0}, step::Sniff{uniform(0.6, 1.2)},
           step::FaceMouse{},   step::Pose{AnimKind::idle, uniform(1.2, 2.2)},
           step::Face{dir > 0}, step::PushCup{}};
    if (onSameGround(cup->support, cup->pos) && std::fabs(pos.x - stand) < 12 * s)
        return p;
    return route(stand, cup->pos.y, cup->support, p, step::SeekCup{});
}

// Runs every frame of the push: walk up to the cup, swat, wait for it to settle, swat again, until
// it falls, tips, leaves the pet's ground or 25 s pass.
void Cat::pushingCup(double dt) {
    auto cup = ctx_.items.toy(ToyKind::cup);
    if (!cup || cup->tipped) {
        finishStep();
        return;
    }
    if (cup->support.kind == Support::Kind::air) {
        // Over the edge: the cat watches it go, then looks at the user.
        finishStep();
        // Assigned after finishStep, so this reaction replaces whatever was left of the old plan.
        plan = {step::Pose{AnimKind::lookAround, uniform(1, 1.6)}, step::FaceMouse{},
                step::Pose{AnimKind::idle, uniform(1.5, 2.5)}};
        return;
    }
    if (!onSameGround(cup->support, cup->pos) || stepTime >= 25) {
        finishStep();
        return;
    }
    // A swat plays to its end before anything else is decided.
    if (anim == AnimKind::swat && !animFinished)
        return;
    double s = scale(), body = 26 * s, half = cup->width / 2;
    double dx = cup->pos.x - pos.x;
    double sign = dx >= 0 ? 1 : -1;
    if (std::fabs(dx) < half + 0.5 * body) {
        facingRight = dx >= 0;
        // The blow lands once the swat has finished. The change to idle keeps it from counting
        // again next frame, and a new swat waits until the cup's roll is below 10.
        if (anim == AnimKind::swat) {
            ctx_.items.hitToy(ToyKind::cup, sign * uniform(160, 260) * s / 3, std::nullopt);
            restarts(AnimKind::idle);
        } else if (std::fabs(cup->roll) < 10) {
            restarts(AnimKind::swat);
        }
        return;
    }
    // The walk stops at 0.45 of a body from the cup's side, just inside the 0.5 that counts as in
    // reach, so the next frame can swat. At scale 3 with a cup 40 wide, that is 55.1 against a
    // reach of 59.
    pos.x += sign * std::min(dt * 40 * s / 3 * ctx_.settings->speed, std::fabs(dx) - (half + 0.45 * body));
    facingRight = dx >= 0;
    shows(AnimKind::walk);
}

void Cat::noticeYarn(ToyKind kind) {
    if (inBrawl || usingProp || !support.onGround() || anim == AnimKind::sleep)
        return;
    // These steps are not broken off for a toy, and a chase already under way is not started
    // afresh.
    if (step::is<step::Eat>(current) || step::is<step::ChaseYarn>(current) ||
        step::is<step::ThroughFlap>(current) || step::is<step::FadeIn>(current))
        return;
    double look = uniform(0.2, 0.8), crouch = uniform(0.3, 0.8), chase = uniform(12, 25);
    interrupt({step::Pose{AnimKind::lookAround, look}, step::Pose{AnimKind::crouch, crouch},
               step::ChaseYarn{chase}});
    chasedToy = kind;
}

// A pet that is pushing the cup is left out because pushingCup plans its own look after the fall.
void Cat::watchedSomethingFall(Point p) {
    if (inBrawl || usingProp || !support.onGround() || std::fabs(p.x - pos.x) >= 900 ||
        step::is<step::PushCup>(current))
        return;
    if (anim == AnimKind::sleep && ctx_.random.chance(0.6))
        return;
    // Almost straight overhead there is no clear side, so the pet keeps its facing.
    if (std::fabs(p.x - pos.x) > 1)
        facingRight = p.x > pos.x;
    Plan look;
    if (profile.personality.shyness > 0.55 && ctx_.random.chance(0.5))
        look = {step::Once{AnimKind::arch}, step::Pose{AnimKind::lookAround, uniform(1, 2)}};
    else
        look = {step::Pose{AnimKind::lookAround, uniform(1.2, 2.5)}};
    interrupt(std::move(look));
}

} // namespace px
