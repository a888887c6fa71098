// Turning to another pet (cuddling up, tag, teasing, a brawl) or to the user (begging). A scene
// with another pet replaces that pet's plan too; both plans hold one Meeting, which names the two
// pets by id, so either can see when the other arrived, and when the other went.
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/pet/Meeting.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace px {

namespace {

// Both plans share ownership, so the Meeting lives until the last step holding it is gone,
// whichever pet drops its plan first.
std::shared_ptr<Meeting> meeting(PetId a, PetId b, Point center) {
    auto m = std::make_shared<Meeting>();
    m->pets = {a, b};
    m->center = center;
    return m;
}

// +1 when `other` stands to the right of `self`, else -1.
double sideOf(const Cat& self, const Cat& other) {
    // Equal positions count as left, so the result is never zero and the offsets built from it
    // keep the two pets apart.
    return other.pos.x > self.pos.x ? 1 : -1;
}

} // namespace

// Picks a pet for a scene at random, or null when none fits. With awake set, sleepers are passed
// over; without dogs, dogs are. The choice is limited to pets on this pet's own ground, which lets
// the callers reach them with plain walks and a short jump instead of a route. Pets that are
// eating, meeting, fighting or using a prop are left alone, because a scene would cut that short.
Cat* Cat::partner(bool awake, bool dogs) {
    std::vector<Cat*> candidates;
    for (Cat* c : ctx_.roster.pets()) {
        if (c == this || (c->isDog && !dogs) || c->isOutside)
            continue;
        if (c->support.kind != Support::Kind::platform && c->support.kind != Support::Kind::floor)
            continue;
        if (!onSameGround(c->support, c->pos))
            continue;
        if (c->inBrawl || c->usingProp || (awake && c->anim == AnimKind::sleep))
            continue;
        if (step::is<step::Eat>(c->current) || step::is<step::Meet>(c->current))
            continue;
        // A pet on its way to greet at the introduction is left to it: a meeting would replace its
        // plan, and the introduction would never show who it is.
        if (std::any_of(c->plan.begin(), c->plan.end(), [](const Step& s) {
                return step::is<step::SeekTreat>(s) || step::is<step::Meet>(s) || step::is<step::Trill>(s);
            }))
            continue;
        if (!(std::fabs(c->pos.x - pos.x) < 900))
            continue;
        candidates.push_back(c);
    }
    if (candidates.size() <= 1)
        return candidates.empty() ? nullptr : candidates.front();
    // The upper bound is inclusive, hence the - 1.
    return candidates[std::size_t(ctx_.random.integer(0, std::int64_t(candidates.size()) - 1))];
}

// Settles beside another pet, asleep or awake. Just the shared version, drawn half the time when
// catsInteract is on, replaces the other's plan; in the other two the neighbour carries on
// undisturbed.
std::optional<Plan> Cat::cuddlePlan() {
    Cat* other = partner(false, true);
    if (!other)
        return std::nullopt;
    Random& r = ctx_.random;
    const double L = 26 * scale();
    const double dir = sideOf(*this, *other);
    // Stops short of the other on the side this pet comes from. At scale 1, coming from 100 to a
    // pet at 200, x falls between 176.6 and 181.8.
    const double x = other->pos.x - dir * L * r.rnd(0.7, 0.9);
    // A sleeping pet is left to sleep: this one curls up beside it.
    if (other->anim == AnimKind::sleep)
        return Plan{step::Walk{x, false}, step::FaceCat{other->id},
                    step::Pose{AnimKind::knead, r.rnd(1.5, 3)}, step::Pose{AnimKind::sleep, r.rnd(30, 90)}};
    if (ctx_.settings->catsInteract && r.chance(0.5)) {
        auto m = meeting(id, other->id, {(other->pos.x + x) / 2, pos.y});
        // The other pet turns and waits at the Meet step while this one is still walking, so its
        // happy pose does not begin before there is company.
        other->interrupt({step::FaceCat{id}, step::Meet{m}, step::Pose{AnimKind::happy, r.rnd(3, 4.5)},
                          step::Pose{AnimKind::loaf, r.rnd(8, 20)}});
        return Plan{step::Walk{x, false},
                    step::FaceCat{other->id},
                    step::Meet{m},
                    step::Pose{AnimKind::groom, r.rnd(3, 4.5)},
                    step::FaceCat{other->id},
                    step::Hearts{},
                    step::Pose{AnimKind::loaf, r.rnd(8, 20)}};
    }
    Plan p{step::Walk{x, false}, step::FaceCat{other->id}};
    if (r.chance(0.5))
        p.push_back(step::Pose{AnimKind::loaf, r.rnd(8, 20)});
    else
        p.push_back(step::Pose{AnimKind::groom, r.rnd(3, 6)});
    return p;
}

// A game of tag: stalk, pounce, swat, then both run on in the direction this pet came from the
// other's far side. The other's plan is replaced before this one is returned, so the caller has to
// run the result or the other is left waiting at its Meet.
std::optional<Plan> Cat::playPlan() {
    Cat* other = partner(true, true);
    if (!other)
        return std::nullopt;
    Random& r = ctx_.random;
    const double s = scale(), L = 26 * s;
    const double dir = sideOf(*this, *other);
    const XRange range = walkRange();
    const Point at = other->pos;
    const double start = clampInto(at.x - 2.2 * L * dir, range.lo, range.hi);
    // Where the pounce lands, just short of the other. It can be fixed now because the other's
    // plan does not walk until well after the Meet. At scale 1, with the pets at 100 and 200, the
    // stalk starts from 142.8 and the pounce lands at 180.5.
    const Point pounce{at.x - 0.75 * L * dir, at.y};
    const double chase = clampInto(at.x + dir * r.rnd(250, 450) * s / 3, range.lo, range.hi);
    auto m = meeting(id, other->id, at);

    Plan tagged{step::FaceCat{id}, step::Meet{m}, step::Pose{AnimKind::idle, r.rnd(1.2, 1.8)}};
    if (r.chance(0.5))
        tagged.push_back(step::Pose{AnimKind::roll, r.rnd(1, 1.6)});
    else
        tagged.push_back(step::Once{AnimKind::swat});
    tagged.push_back(step::Once{AnimKind::swat});
    // Ends 0.8 * L away from where this pet's own run ends, so the two do not finish on top of
    // each other and can swat again.
    tagged.push_back(step::Walk{chase - 0.8 * L * dir, true});
    tagged.push_back(step::FaceCat{id});
    tagged.push_back(step::Once{AnimKind::swat});
    tagged.push_back(step::Pose{AnimKind::crouch, r.rnd(0.6, 1.2)});
    tagged.push_back(step::Pose{AnimKind::idle, r.rnd(1, 2)});
    other->interrupt(std::move(tagged));

    return Plan{step::Walk{start, false},
                step::FaceCat{other->id},
                step::Meet{m},
                step::Pose{AnimKind::crouch, r.rnd(0.9, 1.5)},
                step::Jump{pounce},
                step::Once{AnimKind::swat},
                step::Once{AnimKind::swat},
                step::Walk{chase, true},
                step::FaceCat{other->id},
                step::Pose{AnimKind::crouch, r.rnd(0.6, 1)},
                step::Once{AnimKind::swat},
                step::Pose{AnimKind::idle, r.rnd(1, 2)}};
}

// Sneaks up on a cat, asleep or awake, and swats it. Its crouch comes before the Meet, so the
// victim does not react while it is still being stalked.
std::optional<Plan> Cat::teasePlan() {
    Cat* other = partner(false, false);
    if (!other)
        return std::nullopt;
    Random& r = ctx_.random;
    const double L = 26 * scale();
    const double dir = sideOf(*this, *other);
    const double spot = other->pos.x - 0.85 * L * dir;
    auto m = meeting(id, other->id, other->pos);

    Plan reaction;
    // Three equally likely answers to the swat: a hiss, two swats back, or a roll and a swat.
    switch (r.integer(0, 2)) {
    case 0:
        reaction = {step::Hiss{}, step::Pose{AnimKind::idle, 1}};
        break;
    case 1:
        reaction = {step::Once{AnimKind::swat}, step::Once{AnimKind::swat}};
        break;
    default:
        reaction = {step::Pose{AnimKind::roll, r.rnd(1.2, 2)}, step::Once{AnimKind::swat}};
        break;
    }
    // The victim's plan opens with the Meet and turns to the teaser afterwards, so it does not
    // seem to know what is coming. A sleeper stays asleep 0.4 longer and stretches before it
    // turns.
    Plan teased;
    if (other->anim == AnimKind::sleep)
        teased = {step::Meet{m}, step::Pose{AnimKind::sleep, 0.4}, step::Once{AnimKind::stretch},
                  step::FaceCat{id}};
    else
        teased = {step::Meet{m}, step::Pose{AnimKind::idle, 0.35}, step::FaceCat{id}};
    teased.insert(teased.end(), reaction.begin(), reaction.end());
    teased.push_back(step::Pose{AnimKind::groom, r.rnd(2, 4)});
    other->interrupt(std::move(teased));

    return Plan{step::Walk{spot, false},
                step::FaceCat{other->id},
                step::Pose{AnimKind::crouch, r.rnd(0.5, 1)},
                step::Meet{m},
                step::Once{AnimKind::swat},
                step::Pose{AnimKind::idle, 0.6},
                step::Once{AnimKind::swat},
                step::Pose{AnimKind::lookAround, r.rnd(1, 2)}};
}

// Two waking cats walk up to each other, arch, hiss, swat and brawl, then run apart and groom. The
// two plans mirror each other, and the same Meeting serves both the Meet and the Brawl steps, so
// both pets must be given the same one.
std::optional<Plan> Cat::fightPlan() {
    Cat* other = partner(true, false);
    if (!other)
        return std::nullopt;
    Random& r = ctx_.random;
    const double s = scale(), L = 26 * s;
    const double dir = sideOf(*this, *other);
    const XRange range = walkRange();
    // Leaves L free at either end, so that both standing places, half of L to each side, stay on
    // the walkable ground. At scale 1, pets at 100 and 200 meet around 150 and stand at 137 and
    // 163.
    const double middle = clampInto((pos.x + other->pos.x) / 2, range.lo + L, range.hi - L);
    const double mine = middle - 0.5 * L * dir, theirs = middle + 0.5 * L * dir;
    // Each runs back toward its own side, 100 to 200 at scale 1, or less where the ground ends.
    const double theirRun = clampInto(middle + dir * r.rnd(300, 600) * s / 3, range.lo, range.hi);
    const double myRun = clampInto(middle - dir * r.rnd(300, 600) * s / 3, range.lo, range.hi);
    auto m = meeting(id, other->id, {middle, pos.y});

    other->interrupt({step::Walk{theirs, false}, step::FaceCat{id}, step::Meet{m},
                      step::Pose{AnimKind::arch, r.rnd(1.2, 1.8)}, step::Hiss{}, step::Once{AnimKind::swat},
                      step::Brawl{m}, step::Walk{theirRun, true}, step::Pose{AnimKind::groom, r.rnd(3, 5)}});
    return Plan{step::Walk{mine, false},
                step::FaceCat{other->id},
                step::Meet{m},
                step::Pose{AnimKind::arch, r.rnd(1.2, 1.8)},
                step::Hiss{},
                step::Once{AnimKind::swat},
                step::Brawl{m},
                step::Walk{myRun, true},
                step::Pose{AnimKind::groomLeg, r.rnd(3, 5)}};
}

// Goes to the pointer if it is close enough and asks for something: dogs beg, other pets meow.
// When the pointer is too far off, the pet asks from where it stands.
std::optional<Plan> Cat::begPlan() {
    const World& world = ctx_.world;
    Random& r = ctx_.random;
    const double L = 26 * scale();
    const Point pointer = ctx_.pointer.location;
    Plan p;
    if (!zMode.isFront())
        p.push_back(step::Z{ZMode::front()});
    const bool near = std::fabs(pointer.y - pos.y) < 420 && world.screenFor(pointer) == world.screenFor(pos);

    // High up on a window with the user below: now and then down first, asking once on the way.
    if (support.kind == Support::Kind::platform && !(near && pos.y - pointer.y <= 120) && r.chance(0.6))
        if (auto down = jumpDownPlan()) {
            // This plan ends after the jump and one meow. The walk to the pointer is left to a
            // later plan, since the range here still belongs to the window top.
            p.insert(p.end(), down->begin(), down->end());
            p.push_back(step::Once{AnimKind::meow});
            return p;
        }

    if (near) {
        const XRange range = walkRange();
        const double side = pos.x < pointer.x ? 1 : -1;
        // Stops a little short of the pointer on the pet's own side: from 100 toward a pointer at
        // 300 at scale 1, x lies between 276.6 and 289.6.
        const double x = clampInto(pointer.x - side * L * r.rnd(0.4, 0.9), range.lo, range.hi);
        // A shift of half of L or less is not worth a walk. With hunger or thirst above 0.85 the
        // pet runs.
        if (std::fabs(x - pos.x) > 0.5 * L)
            p.push_back(step::Walk{x, std::max(hunger, thirst) > 0.85});
    }
    if (isDog) {
        p.push_back(step::FaceMouse{});
        p.push_back(step::Pose{AnimKind::beg, r.rnd(1.8, 3)});
        p.push_back(step::Pose{AnimKind::idle, r.rnd(0.8, 1.6)});
        p.push_back(step::FaceMouse{});
        p.push_back(step::Pose{AnimKind::beg, r.rnd(1.5, 2.5)});
    } else {
        p.push_back(step::FaceMouse{});
        p.push_back(step::Once{AnimKind::meow});
        p.push_back(step::Pose{AnimKind::idle, r.rnd(0.8, 1.6)});
        p.push_back(step::FaceMouse{});
        p.push_back(step::Once{AnimKind::meow});
    }
    if (r.chance(0.5))
        p.push_back(step::Pose{AnimKind::lookAround, r.rnd(1.5, 3)});
    else
        p.push_back(step::Pose{AnimKind::idle, r.rnd(1.5, 3)});
    return p;
}

} // namespace px
