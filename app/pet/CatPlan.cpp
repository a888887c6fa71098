// The plan interpreter: starting, running and finishing steps. The steps whose work belongs to
// the decisions and the items (meals, props, toys, the flap, fetch, meetings) have no effect yet
// and end at once.
#include "app/pet/Cat.h"

#include "app/shell/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"

#include <cmath>

namespace px {

Plan Cat::decide() {
    switch (support.kind) {
    case Support::Kind::hang:
        return {step::Pose{AnimKind::hang, ctx_.random.rnd(0.3, 0.8)}, step::LetGo{}};
    case Support::Kind::platform:
    case Support::Kind::floor:
        return {step::Pose{AnimKind::idle, 3}};
    default:
        return {step::Pose{AnimKind::idle, 1}};
    }
}

void Cat::runPlan(double dt) {
    for (int starts = 0; !current; ++starts) {
        if (starts == 6)
            return;
        nextStep();
        bool ground = support.kind == Support::Kind::platform || support.kind == Support::Kind::floor;
        if (!ground)
            break;
    }
    if (!current)
        return;
    stepTime += dt;
    const Step& s = *current;
    if (auto* p = std::get_if<step::Pose>(&s)) {
        if (stepTime >= p->seconds)
            finishStep();
        else
            resolveOverlap(dt);
    } else if (std::holds_alternative<step::Once>(s)) {
        if (animFinished)
            finishStep();
    } else if (auto* w = std::get_if<step::Walk>(&s)) {
        walkStep(dt, *w);
    } else if (std::holds_alternative<step::IntoBox>(s) || std::holds_alternative<step::OutOfBox>(s)) {
        finishStep();
    } else {
        finishStep();
    }
}

void Cat::walkStep(double dt, const step::Walk& w) {
    XRange r = walkRange();
    double t = clampInto(w.x, r.lo, r.hi);
    if (std::fabs(t - pos.x) < 1) {
        finishStep();
        return;
    }
    double s = scale(), speed = ctx_.settings->speed;
    double v;
    if (support.kind == Support::Kind::hang) {
        v = (w.run ? 62 : 34) * s / 3 * speed;
        hangMoving = true;
        setAnim(AnimKind::hang, false);
    } else {
        v = (w.run ? 165 : 42) * s / 3 * speed;
        setAnim(w.run ? AnimKind::run : noseDown ? AnimKind::sniff : AnimKind::walk, false);
    }
    double delta = t - pos.x;
    facingRight = delta > 0;
    pos.x += std::copysign(std::min(dt * v, std::fabs(delta)), delta);
}

void Cat::nextStep() {
    if (plan.empty()) {
        plan = decide();
        if (plan.empty())
            return;
    }
    Step next = std::move(plan.front());
    plan.erase(plan.begin());
    stepTime = 0;
    sniffing = false;
    scratching = false;
    double s = scale();

    auto shows = [&](AnimKind k) {
        if (anim != k) {
            anim = k;
            frameIndex = 0;
            frameTime = 0;
            animFinished = false;
        }
    };
    auto restarts = [&](AnimKind k) {
        anim = k;
        frameIndex = 0;
        frameTime = 0;
        animFinished = false;
    };

    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, step::Pose>) {
                current = v;
                setAnim(v.kind, false);
            } else if constexpr (std::is_same_v<T, step::Once>) {
                current = v;
                setAnim(v.kind, true);
            } else if constexpr (std::is_same_v<T, step::Sniff>) {
                current = step::Pose{AnimKind::dig, v.seconds};
                sniffing = true;
                restarts(AnimKind::dig);
            } else if constexpr (std::is_same_v<T, step::Scratch>) {
                current = step::Once{AnimKind::swat};
                scratching = true;
                restarts(AnimKind::swat);
                if (v.swipes >= 2)
                    plan.insert(plan.begin(), step::Scratch{v.swipes - 1});
            } else if constexpr (std::is_same_v<T, step::Face>) {
                facingRight = v.right;
            } else if constexpr (std::is_same_v<T, step::FaceCat>) {
                if (Cat* other = ctx_.roster.find(v.cat); other && std::fabs(other->pos.x - pos.x) > 1)
                    facingRight = other->pos.x > pos.x;
            } else if constexpr (std::is_same_v<T, step::FaceMouse>) {
                facingRight = ctx_.pointer.location.x > pos.x;
            } else if constexpr (std::is_same_v<T, step::Walk>) {
                double target = v.x;
                bool spaced = true;
                for (const Step& later : plan) {
                    if (step::is<step::Face>(later) || step::is<step::FaceCat>(later) ||
                        step::is<step::Z>(later) || step::is<step::FaceMouse>(later) ||
                        step::is<step::Hearts>(later))
                        continue;
                    spaced = step::is<step::Pose>(later) || step::is<step::Once>(later) ||
                             step::is<step::Meet>(later);
                    break;
                }
                if (spaced)
                    target = freeX(v.x);
                current = step::Walk{target, v.run};
                noseDown = false;
            } else if constexpr (std::is_same_v<T, step::Climb>) {
                auto frame = frameOf(v.window);
                bool right = v.side == WallSide::right;
                double wallX = frame ? (right ? frame->maxX() + 13 * s : frame->minX() - 13 * s) : 0;
                if (frame && std::fabs(pos.x - wallX) < 26 * s) {
                    support = Support::wall(v.window, v.side);
                    supportFrame = *frame;
                    facingRight = !right;
                    pos = {right ? frame->maxX() : frame->minX(), pos.y + 14 * s};
                    timeOnSupport = 0;
                    current.reset();
                    shows(AnimKind::climb);
                } else {
                    plan.clear();
                }
            } else if constexpr (std::is_same_v<T, step::Slide>) {
                auto frame = frameOf(v.window);
                double paws = pawHeight();
                if (frame && support == Support::platform(v.window) && frame->height > paws + 40) {
                    support = Support::slide(v.window);
                    supportFrame = *frame;
                    leaping = false;
                    pos.y = frame->maxY() - 4 * s - paws;
                    slideTime = 0;
                    current.reset();
                    shows(AnimKind::slide);
                }
            } else if constexpr (std::is_same_v<T, step::Jump>) {
                launch(v.target);
            } else if constexpr (std::is_same_v<T, step::Grab>) {
                bool canLeap = support.kind == Support::Kind::platform ||
                               support.kind == Support::Kind::hang || support.kind == Support::Kind::floor;
                auto frame = frameOf(v.window);
                auto range = ctx_.world.hangSegment(v.window, v.x);
                if (canLeap && frame && range) {
                    if (support.kind == Support::Kind::hang)
                        noCatch = support.windowID;
                    double x = clampInto(v.x, range->lo + 7.8 * s, range->hi - 7.8 * s);
                    grabbing = v.window;
                    launch({x, frame->minY() - 29 * s + 5 * s});
                    shows(AnimKind::leapUp);
                }
            } else if constexpr (std::is_same_v<T, step::HangUp>) {
                if (support.kind == Support::Kind::hang) {
                    std::uint32_t w = support.windowID;
                    if (auto frame = frameOf(w)) {
                        bool right = v.side == WallSide::right;
                        support = Support::wall(w, v.side);
                        supportFrame = *frame;
                        facingRight = !right;
                        pos = {right ? frame->maxX() : frame->minX(), frame->minY() - 12 * s};
                        timeOnSupport = 0;
                        current.reset();
                        shows(AnimKind::climb);
                    }
                }
            } else if constexpr (std::is_same_v<T, step::LetGo>) {
                letGo();
            } else if constexpr (std::is_same_v<T, step::Z>) {
                bool keep = v.mode.isFront() && zMode.kind == ZMode::Kind::on &&
                            support == Support::platform(zMode.windowID);
                if (!keep)
                    setZ(v.mode);
            } else if constexpr (std::is_same_v<T, step::Hiss>) {
                current = step::Once{AnimKind::meow};
                restarts(AnimKind::meow);
                annoyedUntil = clock + 8;
                particles.emplace_back(Glyph::bang, facingRight ? 24 : 8, 30, 0, 5, 0.8, ctx_.random);
            } else if constexpr (std::is_same_v<T, step::Trill>) {
                if (isDog) {
                    current = step::Pose{AnimKind::wag, ctx_.random.rnd(1.6, 2.4)};
                    restarts(AnimKind::wag);
                } else {
                    current = step::Once{AnimKind::meow};
                    restarts(AnimKind::meow);
                }
            } else if constexpr (std::is_same_v<T, step::Meet>) {
                current = v;
                shows(AnimKind::idle);
            } else if constexpr (std::is_same_v<T, step::FadeIn> || std::is_same_v<T, step::ThroughFlap>) {
                current = v;
                shows(AnimKind::walk);
            } else if constexpr (std::is_same_v<T, step::ChaseMouse> || std::is_same_v<T, step::Brawl> ||
                                 std::is_same_v<T, step::ChaseLaser> || std::is_same_v<T, step::PushCup> ||
                                 std::is_same_v<T, step::ChaseYarn> || std::is_same_v<T, step::WaitAtFlap> ||
                                 std::is_same_v<T, step::Heel> || std::is_same_v<T, step::Fetch> ||
                                 std::is_same_v<T, step::Eat> || std::is_same_v<T, step::WaitFountain>) {
                // Run by the features that own them; until they exist the step ends on its first frame.
                current = v;
            }
            // Every other step is instant and belongs to a feature that adds its effect.
        },
        next);
}

void Cat::finishStep() {
    if (!current)
        return;
    bool slept = step::isPose(current, {AnimKind::sleep});
    current.reset();
    stepTime = 0;
    if (!slept)
        return;
    Plan wake;
    auto& r = ctx_.random;
    if (r.rnd(0, 1) < 0.4)
        wake.push_back(step::Once{AnimKind::yawn});
    if (r.rnd(0, 1) < 0.75)
        wake.push_back(step::Once{AnimKind::stretch});
    if (r.rnd(0, 1) < 0.55)
        wake.push_back(step::Once{isDog ? AnimKind::shake : AnimKind::arch});
    if (r.rnd(0, 1) < 0.35) {
        AnimKind k = isDog || r.rnd(0, 1) < 0.5 ? AnimKind::groom : AnimKind::groomLeg;
        wake.push_back(step::Pose{k, r.rnd(2.5, 5)});
    }
    plan.insert(plan.begin(), wake.begin(), wake.end());
}

void Cat::interrupt(Plan with) {
    if (leavingSince &&
        std::none_of(with.begin(), with.end(), [](const Step& s) { return step::is<step::GoOut>(s); }))
        return;
    plan = std::move(with);
    if (inBox && !plan.empty() && !step::is<step::OutOfBox>(plan.front()))
        plan.insert(plan.begin(), step::OutOfBox{});
    if (usingProp)
        ctx_.items.releaseProps(id);
    usingProp.reset();
    propWorked = false;
    if (support.kind == Support::Kind::platform || support.kind == Support::Kind::floor) {
        current.reset();
        stepTime = 0;
    }
}

} // namespace px
