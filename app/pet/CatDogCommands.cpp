// Dogs take orders: the five commands of a dog's menu, coming when called (alone or as a pack)
// and heeling at the pointer afterwards, and any pet coming over to a place on the floor.
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"

#include <cmath>
#include <string>

namespace px {

void Cat::command(DogCommand c) {
    if (!isDog || isOutside || leavingSince || !support.onGround())
        return;
    auto& r = ctx_.random;
    Plan p;
    if (anim == AnimKind::sleep)
        p.push_back(step::Once{AnimKind::yawn});
    const double chance = dogCommand::obeys(affection, profile.personality.curiosity);
    const std::string raw(dogCommand::toString(c));
    if (!(chance > r.unit())) {
        note(" ignores " + raw);
        bool sniff = r.chance(0.5);
        double d = r.rnd(1.5, 3);
        p.push_back(sniff ? Step{step::Sniff{d}} : Step{step::Pose{AnimKind::lookAround, d}});
        interrupt(std::move(p));
        noMoodUntil = clock + 4;
        return;
    }
    note(" obeys " + raw);
    p.push_back(step::FaceMouse{});
    double k = 0;
    switch (c) {
    case DogCommand::paw:
        k = 1;
        p.push_back(step::Once{AnimKind::swat});
        break;
    case DogCommand::rollOver:
        k = 3.2;
        p.push_back(step::Pose{AnimKind::roll, r.rnd(1.4, 2)});
        p.push_back(step::Once{AnimKind::shake});
        break;
    default: {
        auto [lo, hi] = *dogCommand::seconds(c);
        k = r.rnd(lo, hi);
        p.push_back(step::Pose{dogCommand::pose(c), k});
    }
    }
    p.push_back(step::FaceMouse{});
    p.push_back(step::Pose{AnimKind::idle, 3});
    interrupt(std::move(p));
    commandText = std::string(dogCommand::status(c));
    commandUntil = clock + k + 0.5;
    expectFrom = clock + 0.6 * k;
    expectUntil = clock + k + 3.5;
}

void Cat::commandFromMenu(std::string_view raw) {
    if (auto c = dogCommand::fromString(raw))
        command(*c);
}

void Cat::comeHere(int slot) {
    if (!isDog || isOutside || leavingSince || support.kind == Support::Kind::held || flapWaitSince)
        return;
    auto& r = ctx_.random;
    note(" comes (slot " + std::to_string(slot) + ")");
    // The game is over; a ball in the mouth is carried along until heeling starts.
    if (fetchPhase) {
        fetchPhase.reset();
        fetchLast = clock;
    }
    Plan p;
    if (anim == AnimKind::loaf || anim == AnimKind::sleep)
        p.push_back(step::Once{AnimKind::yawn});
    // Fond dogs set off at once; indifferent and curious ones dawdle, and the curious ones may
    // sniff at something first.
    const double curiosity = profile.personality.curiosity;
    double hesitate = (0.5 * curiosity + 0.5) * (1 - affection) * 1.3 + 0.2;
    if (curiosity > 0.65 && r.unit() < 0.5) {
        hesitate += r.unit() + 0.5;
        p.push_back(step::Sniff{std::min(hesitate, 3.0)});
    } else {
        p.push_back(step::Pose{AnimKind::idle, hesitate});
    }
    if (support.kind == Support::Kind::platform)
        if (auto down = jumpDownPlan())
            p.insert(p.end(), down->begin(), down->end());
    const Point mouse = ctx_.pointer.location;
    const double mx = ctx_.world.screenFor(mouse) == ctx_.world.screenFor(pos) ? mouse.x : pos.x;
    // The dog keeps to the side of the pointer it comes from.
    const double side = mx > pos.x ? -1 : 1;
    heelSlot = slot;
    const double spot = heelSpot(mx, side, slot);
    p.push_back(step::Walk{spot, true});
    p.push_back(step::FaceMouse{});
    p.push_back(step::Pose{AnimKind::idle, r.rnd(0.5, 0.9)});
    p.push_back(step::Pose{AnimKind::wag, r.rnd(1.5, 3)});
    p.push_back(step::Heel{r.rnd(20, 30)});
    interrupt(std::move(p));
    heelSlot = slot;
    comingToYou = true;
}

void Cat::comeFromMenu() {
    comeHere(-1);
}

double Cat::heelSpot(double mouseX, double side, int slot) const {
    const double s = scale();
    const XRange range = walkRange();
    const double base = 45 * s / 3 + 26 * s * 0.5;
    const double gap = 26 * s * 0.9;
    auto fits = [&](double x) { return range.lo <= x && x <= range.hi; };
    double n = 0, dir = side;
    if (heelSlot < 0) {
        if (!fits(mouseX + base * dir))
            dir = -dir;
    } else if (fits(mouseX - base - gap) && fits(mouseX + base + gap)) {
        // Room on both sides: the pack fills left and right in turn, the nearest dogs closest.
        dir = slot % 2 == 0 ? -1 : 1;
        n = slot / 2;
        if (!fits(mouseX + (base + n * gap) * dir))
            dir = -dir;
    } else {
        // Against an edge the whole pack lines up on the side that has room.
        n = slot;
        dir = fits(mouseX - base - gap) ? -1 : 1;
    }
    return clampInto(mouseX + (base + n * gap) * dir, range.lo, range.hi);
}

void Cat::startHeel() {
    comingToYou = false;
    heelMouse = ctx_.pointer.location;
    heelStill = 0;
    if (holdsBall()) {
        // Dropped just in front of the dog, as it brought it.
        ctx_.items.dropBall(id, Vec{facingRight ? 60.0 : -60.0, 80});
        broughtBallAt = clock;
    }
}

void Cat::heeling(double dt, double limit) {
    const Point mouse = ctx_.pointer.location;
    if (stepTime >= limit || !(ctx_.world.screenFor(mouse) == ctx_.world.screenFor(pos))) {
        finishStep();
        return;
    }
    if (std::hypot(mouse.x - heelMouse.x, mouse.y - heelMouse.y) > 2) {
        heelStill = 0;
        heelMouse = mouse;
    } else {
        heelStill += dt;
    }
    const double s = scale(), body = 26 * s;
    const double spot = heelSpot(mouse.x, mouse.x > pos.x ? -1 : 1, heelSlot);
    const double d = spot - pos.x;
    if (std::fabs(d) < 6 * s) {
        facingRight = mouse.x >= pos.x;
        setAnim(heelStill > 5 ? AnimKind::loaf : AnimKind::idle, false);
        return;
    }
    // A dog lying down does not get up for a small step of the pointer.
    if (anim == AnimKind::loaf && std::fabs(d) < body)
        return;
    facingRight = d > 0;
    const bool run = std::fabs(d) > body * 3;
    const double speed = (run ? 300 : 120) * s / 3 * ctx_.settings->speed;
    pos.x += std::copysign(std::min(dt * speed, std::fabs(d)), d);
    setAnim(run ? AnimKind::run : AnimKind::walk, false);
}

void Cat::comeTo(double x) {
    auto& r = ctx_.random;
    Plan p;
    if (!zMode.isFront())
        p.push_back(step::Z{ZMode::front()});
    if (support.kind == Support::Kind::platform)
        if (auto down = jumpDownPlan())
            p.insert(p.end(), down->begin(), down->end());
    p.push_back(step::Walk{x + r.rnd(-70, 70) * scale() / 3, true});
    p.push_back(step::Face{r.chance(0.5)});
    p.push_back(step::Once{AnimKind::meow});
    p.push_back(step::Pose{AnimKind::idle, r.rnd(2, 4)});
    interrupt(std::move(p));
}

void Cat::comeToMouse() {
    comeTo(ctx_.pointer.location.x);
}

} // namespace px
