// Bowls, fountain and litter box: getting there, waiting in line, what a use does, being called
// when food or water is put down, and a dog nudging its empty bowl.
#include "app/pet/Cat.h"
#include "app/senses/PetSounds.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"

#include <cmath>

namespace px {

namespace {

// Where a pet stands to use a prop, and which way it looks from there.
struct Spot {
    double x;
    bool faceRight;
};

// Litter box: on its own x. Bowls and fountain: beside it on the pet's side, facing it.
Spot spotFor(PropKind kind, const PetItems::Prop& prop, double petX, double scale) {
    if (kind == PropKind::litter)
        return {prop.pos.x, prop.pos.x > petX};
    // Example: a width of 40 at scale 1 gives 40 * 0.3 + 11 * 0.9 = 21.9, so a pet left of a bowl
    // at x 500 stands at 478.1 and faces right. A pet exactly at the prop's x takes the left side
    // too.
    double d = prop.width * 0.3 + scale * 11 * 0.9;
    if (prop.pos.x >= petX)
        return {prop.pos.x - d, true};
    return {prop.pos.x + d, false};
}

} // namespace

// Plans one try at reaching the prop. While the pet is still on its way the plan carries another
// SeekProp, so the trip is planned afresh from wherever the pet is by then. Pauses and waits in
// line use up tries too, since the counter rises before anything is checked. The ninth try, or a
// prop that is gone, gives a plan without SeekProp, and that ends the loop.
std::optional<Plan> Cat::seekPropPlan(PropKind kind) {
    auto& items = ctx_.items;
    ++propAttempts;
    auto prop = items.prop(kind);
    if (propAttempts > 8 || !prop)
        return Plan{step::Once{AnimKind::meow}, step::Pose{AnimKind::idle, uniform(1.5, 3)}};
    switch (support.kind) {
    case Support::Kind::hang:
        return Plan{step::LetGo{}, step::SeekProp{kind}};
    case Support::Kind::wall:
    case Support::Kind::slide:
    case Support::Kind::air:
    case Support::Kind::held:
        // Nothing to walk on in these states, so look again shortly instead of planning a route.
        return Plan{step::Pose{AnimKind::idle, 0.3}, step::SeekProp{kind}};
    case Support::Kind::platform:
    case Support::Kind::floor:
        break;
    }
    if (!prop->rests())
        return Plan{step::Pose{AnimKind::lookAround, 0.6}, step::SeekProp{kind}};
    double s = scale();
    XRange r = walkRange();
    Spot spot = spotFor(kind, *prop, pos.x, s);
    if (onSameGround(prop->support, prop->pos)) {
        // The near side may lie off the stretch the pet can walk, so the spot is mirrored to the
        // far side. Example: bowl at 100, spot 78.1, range starting at 90: the spot becomes 2 *
        // 100 - 78.1 = 121.9, facing left. The litter box is left out because its spot is its own
        // x, and mirroring would merely flip the facing.
        if (kind != PropKind::litter && (spot.x < r.lo - 2 || spot.x > r.hi + 2)) {
            spot.x = 2 * prop->pos.x - spot.x;
            spot.faceRight = !spot.faceRight;
        }
        if (items.propBusy(kind, id) && std::fabs(pos.x - prop->pos.x) < 2.5 * 26 * s) {
            // The place in line is 18.2 * scale behind the spot, away from the prop. freeX may
            // shift it when another pet waits there already, so the facing below is worked out
            // from waitX and not taken from the spot.
            double waitX = freeX(spot.faceRight ? spot.x - 0.7 * 26 * s : spot.x + 0.7 * 26 * s);
            return Plan{step::Walk{waitX, false}, step::Face{prop->pos.x > waitX},
                        step::Pose{AnimKind::idle, uniform(2.5, 4)}, step::SeekProp{kind}};
        }
        if (std::fabs(pos.x - spot.x) < 12 * s)
            return Plan{step::Face{spot.faceRight}, step::UseProp{kind}};
    }
    if (auto p = route(spot.x, prop->pos.y, prop->support, {step::Face{spot.faceRight}, step::UseProp{kind}},
                       step::SeekProp{kind}))
        return p;
    // No leg could be planned from here: the pet complains and drops the trip.
    return Plan{step::FaceMouse{}, step::Once{AnimKind::meow}, step::Pose{AnimKind::idle, uniform(1.5, 3)}};
}

void Cat::noticeFood() {
    if (support.kind == Support::Kind::held || inBrawl || usingProp)
        return;
    auto& items = ctx_.items;
    // Cheering up takes less need than setting out: at hunger 0.35 and no thirst the pet turns
    // happy but stays where it is.
    if (hunger > 0.3 || thirst > 0.3)
        happyUntil = clock + 15;
    PropKind bowl = isDog ? PropKind::dogBowl : PropKind::bowl;
    std::optional<PropKind> choice;
    if (hunger > 0.45 && items.bowlLevel(bowl) > 0.001 && items.prop(bowl) && clock >= bowlSnubUntil)
        choice = bowl;
    // With both needs high, the fountain wins over the bowl when thirst is the greater: hunger 0.5
    // and thirst 0.6 choose the fountain, equal values the bowl.
    if (thirst > 0.45 && items.fountainOn() && items.prop(PropKind::fountain) && (!choice || thirst > hunger))
        choice = PropKind::fountain;
    if (!choice)
        return;
    // A new trip gets its full eight tries, whatever the last one used up.
    propAttempts = 0;
    Plan p;
    if (anim == AnimKind::sleep)
        p.push_back(step::Once{AnimKind::stretch});
    else
        p.push_back(step::Pose{AnimKind::lookAround, uniform(0.3, 1.2)});
    if (!zMode.isFront())
        p.push_back(step::Z{ZMode::front()});
    p.push_back(step::SeekProp{*choice});
    interrupt(std::move(p));
}

void Cat::nudgeBowl() {
    PropKind kind = isDog ? PropKind::dogBowl : PropKind::bowl;
    auto bowl = ctx_.items.prop(kind);
    if (!bowl)
        return;
    double s = scale();
    // The bowl slides away from the pet: one at 300 with the pet at 280 goes to 305 at scale 1.
    double x = bowl->pos.x + (bowl->pos.x >= pos.x ? 5 * s : -5 * s);
    Rect frame = ctx_.world.screenFor(bowl->pos).frame;
    // Half the bowl's width is kept from both screen edges, so repeated nudges cannot push it
    // partly off the screen.
    x = clampInto(x, frame.minX() + bowl->width / 2, frame.maxX() - bowl->width / 2);
    ctx_.items.moveProp(kind, x);
    if (ctx_.sounds)
        ctx_.sounds->system("Tink", 0.25f);
}

// Decides how a visit turns out and builds the acting for it. propWorked records whether the use
// goes ahead. Needs and fill levels stay untouched here; applyPropUse changes those. Each case's
// plan holds one DoneProp, with the steps behind it played after the visit, and a new branch must
// keep that.
Plan Cat::propUsePlan(PropKind kind) {
    auto& items = ctx_.items;
    auto& r = ctx_.random;
    double s = scale();
    Plan p;
    switch (kind) {
    case PropKind::bowl:
    case PropKind::dogBowl: {
        double level = items.bowlLevel(kind);
        propWorked = level > 0.001;
        if (propWorked) {
            // A picky pet may turn down a bowl that has food: pickiness 0.5 refuses when the draw
            // is below 0.4.
            if (r.unit() < pickiness() * 0.8) {
                propWorked = false;
                // noticeFood passes over the bowl until this time, so putting food down does not
                // call the pet straight back.
                bowlSnubUntil = clock + uniform(60, 150);
                annoyedUntil = clock + 10;
                p = {step::Sniff{uniform(1, 1.6)}, step::Scratch{int(r.integer(2, 3))}, step::DoneProp{kind}};
                if (r.chance(0.35)) {
                    p.push_back(step::FaceMouse{});
                    p.push_back(step::Once{AnimKind::meow});
                }
                return p;
            }
            if (r.chance(0.7))
                p.push_back(step::Sniff{uniform(0.5, 1.1)});
            p.push_back(step::Pose{AnimKind::eat, uniform(3.5, 5)});
            p.push_back(step::DoneProp{kind});
            p.push_back(step::Pose{AnimKind::groom, uniform(2, 4)});
            return p;
        }
        if (isDog) {
            auto bowl = items.prop(kind);
            double bx = bowl ? bowl->pos.x : pos.x;
            // One step away from the bowl, to the left when the pet stands left of it. The bowl's
            // x is read now, before the nudge in this plan moves it.
            double d = 13 * s * (pos.x < bx ? -1 : 1);
            double x = freeX(pos.x + d);
            return {step::Sniff{uniform(0.8, 1.4)},
                    step::NudgeBowl{},
                    step::Pose{AnimKind::idle, uniform(0.3, 0.6)},
                    step::DoneProp{kind},
                    step::Walk{x, false},
                    step::FaceMouse{},
                    step::Pose{AnimKind::beg, uniform(2, 3)},
                    step::Pose{AnimKind::idle, uniform(1, 2)},
                    step::FaceMouse{},
                    step::Pose{AnimKind::beg, uniform(1.5, 2.5)}};
        }
        return {step::Pose{AnimKind::eat, 0.9},
                step::DoneProp{kind},
                step::FaceMouse{},
                step::Once{AnimKind::meow},
                step::Pose{AnimKind::idle, uniform(1, 2)},
                step::Once{AnimKind::meow}};
    }
    case PropKind::fountain: {
        propWorked = items.fountainOn();
        double dirt = items.fountainDirt();
        if (!propWorked)
            return {step::Pose{AnimKind::eat, 0.8},
                    step::DoneProp{kind},
                    step::FaceMouse{},
                    step::Once{AnimKind::meow},
                    step::Pose{AnimKind::lookAround, uniform(1, 2)},
                    step::Once{AnimKind::meow}};
        // A dirty fountain is refused until thirst reaches 0.99; from then on the pet drinks
        // anyway, so dirt alone cannot keep it from water for good.
        if (dirt >= 0.6 && thirst < 0.99) {
            propWorked = false;
            p.push_back(step::Pose{AnimKind::eat, uniform(1, 1.7)});
            if (r.chance(0.5))
                p.push_back(step::Scratch{int(r.integer(1, 2))});
            else
                p.push_back(step::Pose{AnimKind::idle, uniform(0.4, 0.8)});
            p.push_back(step::DoneProp{kind});
            p.push_back(step::FaceMouse{});
            p.push_back(step::Once{AnimKind::meow});
            p.push_back(step::WaitFountain{uniform(30, 70)});
            return p;
        }
        if (dirt >= 0.3)
            p.push_back(step::Sniff{uniform(0.6, 1.2)});
        p.push_back(step::Pose{AnimKind::eat, uniform(2.5, 4)});
        p.push_back(step::DoneProp{kind});
        return p;
    }
    case PropKind::litter: {
        double dirt = items.litterDirt();
        double c = 0;
        // The chance of refusing starts at 0.25 for dirt 0.25, is 0.55 at 0.625 and stops at 0.8.
        // Each refusal in a row multiplies it by 0.55, so 0.8 falls to 0.44 and then 0.242.
        if (dirt >= 0.25)
            c = std::min(0.8, (dirt - 0.25) * 0.6 / 0.75 + 0.25) * std::pow(0.55, litterRefusals);
        // After two refusals a pet that can hardly hold it any longer goes whatever the dirt.
        if (bladder >= 0.99 && litterRefusals > 1)
            c = 0;
        if (c > 0 && r.unit() < c) {
            ++litterRefusals;
            propWorked = false;
            litterSnubUntil = clock + uniform(40, 100);
            auto litter = items.prop(kind);
            p = {step::Sniff{uniform(1, 1.8)}, step::Scratch{int(r.integer(2, 4))}, step::DoneProp{kind}};
            Plan away = walkAwayPlan(litter ? litter->pos.x : pos.x);
            // Just the first step of walking away is used, and front() on an empty plan would be
            // undefined.
            if (!away.empty())
                p.push_back(away.front());
            if (r.chance(0.5)) {
                p.push_back(step::FaceMouse{});
                p.push_back(step::Once{AnimKind::meow});
            }
            p.push_back(step::Pose{AnimKind::lookAround, uniform(1, 2.5)});
            return p;
        }
        litterRefusals = 0;
        propWorked = true;
        // The turn between squatting and covering up is fixed from the way the pet faces while
        // this plan is built.
        p = {step::Sniff{uniform(0.6, 1.2)},
             step::Pose{AnimKind::dig, uniform(1.4, 2.2)},
             step::Pose{AnimKind::squat, uniform(3, 5)},
             step::Face{!facingRight},
             step::Sniff{uniform(0.5, 0.9)},
             step::Pose{AnimKind::dig, uniform(1.2, 2)}};
        if (r.chance(0.7))
            p.push_back(step::Scratch{int(r.integer(1, 3))});
        p.push_back(step::DoneProp{kind});
        return p;
    }
    }
    return p;
}

// Books the effect of a use. It does not look at propWorked: a call for the fountain or the litter
// box clears the need whatever propUsePlan decided.
void Cat::applyPropUse(PropKind kind) {
    auto& items = ctx_.items;
    switch (kind) {
    case PropKind::bowl:
    case PropKind::dogBowl: {
        // Read again, as the level may have changed since the plan was built; an empty bowl then
        // feeds nobody.
        double level = items.bowlLevel(kind);
        if (level > 0.001) {
            // A level of 1 lasts 15 meals: fourteen take 0.98, and the last takes the 0.02 left
            // and stops at zero.
            items.setBowlLevel(kind, std::max(0.0, level - 0.07));
            hunger = std::max(0.0, hunger - 0.65);
            if (ctx_.random.chance(0.5))
                spawnHearts(2);
        }
        break;
    }
    case PropKind::fountain:
        thirst = 0;
        // From clean, about 50 drinks bring the dirt to the 0.6 at which propUsePlan starts
        // refusing.
        items.setFountainDirt(std::min(1.0, items.fountainDirt() + 0.012));
        break;
    case PropKind::litter:
        bladder = 0;
        items.setLitterDirt(std::min(1.0, items.litterDirt() + uniform(0.18, 0.28)));
        // The dash goes ahead of whatever is left of the current plan.
        if (auto z = zoomies())
            insertFront(*z);
        break;
    }
    ctx_.stores.saveNeeds({this});
}

} // namespace px
