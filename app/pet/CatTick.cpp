/*
 * Advances one pet by one frame. The tick ages the needs, which can cut a sleep short, then runs
 * physics, window order, animation and particles, and last draws the pet and passes the pointer
 * on. Order matters: the window order reads the support that physics has just left, and the
 * particles read the current animation. A pause stops all of this except hiding, drawing and the
 * pointer, but a pet held in the hand carries on regardless.
 */
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"

#include <cmath>

namespace px {

namespace {

// Change of energy per second on a scale of 0 to 1: a run empties a full pet in about 83 s, and
// sleep fills an empty one in 100 s.
double energyRate(AnimKind a) {
    switch (a) {
    case AnimKind::walk:
    case AnimKind::climb:
    case AnimKind::leapUp:
        return -0.004;
    case AnimKind::run:
        return -0.012;
    case AnimKind::loaf:
    case AnimKind::knead:
        return 0.003;
    case AnimKind::sleep:
        return 0.01;
    default:
        return -0.0012;
    }
}

} // namespace

void Cat::tick(double dt, double now) {
    const auto& settings = ctx_.settings.values();

    bool hide = ctx_.monitors.hides(pos);
    if (hide != view_->isHidden())
        view_->setHidden(hide);

    bool frozen = settings.paused && support.kind != Support::Kind::held;
    if (!frozen) {
        // The pet's clock stands still in a pause, so deadlines measured on it, such as
        // annoyedUntil, are put off rather than missed.
        clock += dt;
        energy = clampInto(energy + energyRate(anim) * dt, 0, 1);

        // A need whose setting is off is held at zero, so it starts from nothing when switched on
        // again. A dog's bladder fills whatever the litter box setting says.
        hunger = settings.hunger ? std::min(1.0, hunger + hungerRate() * dt) : 0;
        thirst = settings.fountain ? std::min(1.0, thirst + thirstRate() * dt) : 0;
        bladder = (settings.litterBox || isDog) ? std::min(1.0, bladder + bladderRate() * dt) : 0;

        bool urgent = (settings.hunger && hunger > 0.9) || (settings.fountain && thirst > 0.9) ||
                      bladder > (isDog ? 0.92 : 0.97);
        // The sleep must have lasted over 25 s, or a pet whose need is still unmet would be woken
        // as soon as it lay down.
        if (urgent && step::isPose(current, {AnimKind::sleep}) && stepTime > 25)
            finishStep();

        timeOnSupport += dt;
        physics(dt);
        keepOrder(now);
        advanceAnimation(dt);
        emitParticles(dt);
        moveParticles(dt);
    }

    if (auto f = shownFrame())
        view_->show(f, facingRight, particles);
    place();
    handlePointer(dt);
}

void Cat::keepOrder(double now) {
    if (zMode.kind == ZMode::Kind::on) {
        // Air counts as staying, so a hop on the window's top keeps its place in the order. Any
        // other support brings the pet to the front.
        bool stays = support == Support::platform(zMode.windowID) || support.kind == Support::Kind::air;
        if (!stays)
            setZ(ZMode::front());
    }
    if (zMode.kind == ZMode::Kind::front)
        return;
    if (!ctx_.world.window(zMode.windowID)) {
        setZ(ZMode::front());
        return;
    }
    // Other windows can be restacked at any time, so the order is asserted again at intervals,
    // more often while the pet is on the window.
    double every = zMode.kind == ZMode::Kind::on ? 0.25 : 1.0;
    if (now - lastZAssert > every) {
        lastZAssert = now;
        setZ(zMode);
    }
}

void Cat::advanceAnimation(double dt) {
    if (!sprites)
        return;
    const SpriteAnimation* found = sprites->find(anim);
    if (!found || found->frames.empty())
        return;
    // A pet hanging still keeps its frame.
    if (anim == AnimKind::hang && support.kind == Support::Kind::hang && !hangMoving)
        return;
    if (animFinished)
        return;
    const auto& a = *found;
    int count = int(a.frames.size());
    // The index may be left over from an animation with more frames.
    if (frameIndex >= count || frameIndex < 0)
        frameIndex = 0;
    double k = (anim == AnimKind::walk || anim == AnimKind::run || anim == AnimKind::climb)
                   ? ctx_.settings->speed
                   : 1.0;
    frameTime += dt * k;
    // A long tick may pass several frames, and the remainder carries over: with frames of 0.1 s, a
    // tick of 0.25 s moves on two and keeps 0.05 s. The bound of 20 stops frames of zero length
    // from looping for ever.
    for (int n = 0; n < 20; ++n) {
        double d = a.frames[std::size_t(frameIndex)]->duration();
        if (!(frameTime >= d))
            break;
        frameTime -= d;
        if (frameIndex + 1 < count) {
            ++frameIndex;
        } else if (a.loops) {
            frameIndex = 0;
        } else {
            // The index stays on the last frame, which remains on show. pushingCup waits for this
            // flag before its blow lands.
            animFinished = true;
            frameTime = 0;
            break;
        }
    }
}

void Cat::emitParticles(double dt) {
    const auto& settings = ctx_.settings.values();
    // Takes one x for each facing and a speed for facing right, which is mirrored for left. The
    // two x values in each call add up to 32.
    auto add = [&](Glyph g, double xr, double xl, double y, double vx, double vy, double life) {
        particles.emplace_back(g, facingRight ? xr : xl, y, facingRight ? vx : -vx, vy, life, ctx_.random);
    };

    // sleep marks
    if (anim == AnimKind::sleep) {
        zzzTimer -= dt;
        if (zzzTimer <= 0) {
            zzzTimer = 1.8;
            add(Glyph::z, 25, 7, 10, 3, 6, 2.8);
        }
    } else {
        // The first mark therefore comes 0.8 s after falling asleep, the later ones 1.8 s apart.
        zzzTimer = 0.8;
    }

    // thought bubbles
    std::optional<Glyph> bubble;
    if (settings.hunger && hunger >= 0.7)
        bubble = craving;
    else if (settings.fountain && thirst >= 0.7)
        bubble = Glyph::drop;
    if (!bubble || anim == AnimKind::sleep || anim == AnimKind::eat || dragging || inBrawl) {
        // The countdown stands still while a bubble is blocked, but is cut to 2 s so that one
        // follows soon afterwards.
        bubbleTimer = std::min(bubbleTimer, 2.0);
    } else {
        bubbleTimer -= dt;
        if (bubbleTimer <= 0) {
            // Bubbles come faster as the need grows: at 0.7 u is 0 and the gap is 7 to 9 s, at
            // 0.85 it is 5 to 7 s, at 1 it is 3 to 5 s.
            double u = std::min((std::max(hunger, thirst) - 0.7) / 0.3, 1.0);
            bubbleTimer = 7 - 4 * u + ctx_.random.rnd(0, 2);
            add(*bubble, 24, 8, 27, 2, 5, 2.4);
            if (*bubble != Glyph::drop) {
                // The favourite follows from the profile id, so it stays the same for a pet. It
                // gets three tickets to the others' one, and the craving just shown gets none, so
                // no craving comes twice running.
                auto favourite = glyph::cravings[cravingHash(profile.id) % glyph::cravings.size()];
                std::vector<Glyph> choices;
                for (auto g : glyph::cravings) {
                    if (g == craving)
                        continue;
                    int times = g == favourite ? 3 : 1;
                    for (int i = 0; i < times; ++i)
                        choices.push_back(g);
                }
                craving =
                    choices.empty()
                        ? Glyph::fish
                        : choices[std::size_t(ctx_.random.integer(0, std::int64_t(choices.size()) - 1))];
            }
        }
    }

    // paws and nose
    sandTimer -= dt;
    // One timer serves all these effects, and each branch sets the wait until the next check, even
    // those that emit nothing.
    if (sandTimer <= 0) {
        bool litter = usingProp == PropKind::litter;
        if (sniffing && litter && ctx_.items.litterDirt() >= 0.25) {
            sandTimer = 0.35;
            add(Glyph::stink, 28, 4, 9, 1, 7, 1.2);
        } else if (sniffing) {
            sandTimer = 0.35;
            add(Glyph::sniff, 28, 4, 6, 4, 3, 0.6);
        } else if (anim == AnimKind::swat && scratching) {
            sandTimer = 0.12;
            double x0 = ctx_.random.rnd(24, 29);
            double vx = ctx_.random.rnd(-6, 10);
            double vy = ctx_.random.rnd(6, 11);
            add(litter ? Glyph::sand : Glyph::dust, x0, 32 - x0, 2, vx, vy, 0.5);
        } else if (anim == AnimKind::eat && usingProp == PropKind::fountain && propWorked) {
            sandTimer = 0.5;
            add(Glyph::drop, 27, 5, 4, 2, 4, 0.5);
        } else if (anim == AnimKind::eat) {
            sandTimer = 0.3;
        } else if (anim == AnimKind::dig) {
            sandTimer = 0.18;
            // Starts at the rear half and flies backward, hence the negative speed.
            double x0 = ctx_.random.rnd(6, 12);
            double vx = -ctx_.random.rnd(8, 16);
            double vy = ctx_.random.rnd(6, 12);
            add(Glyph::sand, x0, 32 - x0, 5, vx, vy, 0.6);
        } else {
            sandTimer = 0.3;
        }
    }
}

void Cat::moveParticles(double dt) {
    for (auto& p : particles) {
        p.age += dt;
        // Sand and dust drop under gravity without swaying; the other glyphs drift on a sine whose
        // phase differs by particle.
        bool falls = p.glyph == Glyph::sand || p.glyph == Glyph::dust;
        double w = falls ? 0 : 3 * std::sin(p.age * 4 + p.phase);
        p.x += (w + p.vx) * dt;
        p.y += p.vy * dt;
        if (falls)
            p.vy -= 40 * dt;
    }
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.life; });
}

void Cat::handlePointer(double dt) {
    CatWindow::Pointer in;
    in.location = ctx_.pointer.location;
    in.dt = dt;
    in.dragging = dragging;
    in.inBrawl = inBrawl;
    in.name = profile.name;
    window_.applyPointer(*view_, in, hoverTime);
}

} // namespace px
