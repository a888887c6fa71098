/*
 * Moves the pet by one time step according to what carries it: a window's top, side, front or
 * underside, the floor, the air or the user's hand. The support picks the handler, and a handler
 * may change the support, so the next step can go elsewhere. Handlers tied to a window look up its
 * frame anew each time and let the pet go once the window is gone. The plan advances only on tops,
 * undersides and the floor; while climbing, sliding, in the air or in the hand it waits. Heights
 * grow upward, so falling makes y smaller.
 */
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"

#include <cmath>

namespace px {

std::optional<Rect> Cat::frameOf(std::uint32_t windowID) const {
    if (auto w = ctx_.world.window(windowID))
        return w->frame;
    return std::nullopt;
}

// Rides along with the window: shifted by the change of its left edge (and of its top edge while
// sliding down its front).
void Cat::follow(const Rect& frame, bool withTop) {
    // Without a remembered frame there is nothing to compare with, so the first call only stores
    // it. After that, a left edge going from 100 to 130 carries the pet 30 to the right, while a
    // window resized at its right edge leaves it in place.
    if (supportFrame && *supportFrame != frame) {
        pos.x += frame.minX() - supportFrame->minX();
        if (withTop)
            pos.y += frame.maxY() - supportFrame->maxY();
    }
    supportFrame = frame;
}

void Cat::physics(double dt) {
    switch (support.kind) {
    case Support::Kind::platform:
        onPlatform(dt);
        break;
    case Support::Kind::wall:
        onWall(dt);
        break;
    case Support::Kind::slide:
        onSlide(dt);
        break;
    case Support::Kind::hang:
        onHang(dt);
        break;
    case Support::Kind::floor:
        onFloor(dt);
        break;
    case Support::Kind::air:
        inAir(dt);
        break;
    case Support::Kind::held:
        inHand(dt);
        break;
    }
}

void Cat::onPlatform(double dt) {
    std::uint32_t wid = support.windowID;
    auto frame = frameOf(wid);
    if (!frame) {
        startFalling();
        return;
    }
    // A window that no longer has a top to stand on (it went full screen, or grew past the top of
    // its screen) drops the pet where it stood: riding along first would put it up at the new top
    // and let it fall from there across the whole window.
    if (wid != World::dockWindowID && !ctx_.world.edgeSegment(wid)) {
        startFalling();
        return;
    }
    follow(*frame, false);
    pos.y = frame->maxY();

    double s = scale();
    // Slack at both ends of the top edge. At scale 3 it is 15.6, so on an edge from 100 to 500 the
    // pet holds on from 84.4 to 515.6 and falls beyond that.
    double grow = 5.2 * s;
    if (zMode.isOn(wid)) {
        if (ctx_.world.isUncovered(wid, pos.x, 11.7 * s)) {
            setZ(ZMode::front());
            note(" comes out on " + std::to_string(wid));
        }
        auto edge = ctx_.world.edgeSegment(wid);
        if (!edge || pos.x < edge->lo - grow || pos.x > edge->hi + grow) {
            startFalling();
            return;
        }
    } else if (!ctx_.world.isUncovered(wid, pos.x, -grow)) {
        // The Dock has no layer to stay behind in: once it is covered at this spot, the pet falls.
        // On an ordinary window a pet in the front layer moves to that window's own layer instead,
        // provided it is still over the edge.
        if (wid == World::dockWindowID) {
            startFalling();
            return;
        }
        auto edge = ctx_.world.edgeSegment(wid);
        if (zMode.isFront() && edge && pos.x >= edge->lo - grow && pos.x <= edge->hi + grow) {
            setZ(ZMode::on(wid));
            note(" stays on " + std::to_string(wid) + " behind a window in front");
        } else {
            startFalling();
            return;
        }
    }
    runPlan(dt);
}

void Cat::onWall(double dt) {
    double s = scale();
    std::uint32_t wid = support.windowID;
    bool right = support.side == WallSide::right;
    auto frame = frameOf(wid);
    if (!frame) {
        // The window vanished under the climbing pet, so it is first pushed off outward and down,
        // by 26 and 28 at scale 2, and falls from there.
        pos.x += right ? 13 * s : -13 * s;
        pos.y -= 14 * s;
        startFalling();
        return;
    }
    pos.x = right ? frame->maxX() : frame->minX();
    // Below the window's bottom edge, or less than 10 * s above it, the pet catches up at a fixed
    // 420 per second. Higher up the user's speed setting counts: 95 per second at speed 1 and
    // scale 3.
    double speed = pos.y < frame->minY() + 10 * s ? 420 : ctx_.settings->speed * s / 3 * 95;
    pos.y += speed * dt;
    setAnim(AnimKind::climb, false);
    if (pos.y >= frame->maxY() - 6 * s) {
        pos.x += right ? -15.6 * s : 15.6 * s;
        pos.y = frame->maxY();
        facingRight = !right;
        // The wall handler does not call follow, so an older frame may be remembered here. Storing
        // the present one keeps the first step on the top from shifting the pet by a stale
        // difference.
        supportFrame = *frame;
        auto seg = ctx_.world.segment(wid, pos.x);
        if (seg && seg->contains(pos.x)) {
            support = Support::platform(wid);
            timeOnSupport = 0;
            leaveStep();
            current = step::Pose{AnimKind::crouch, 0.25};
            setAnim(AnimKind::crouch, false);
        } else {
            startFalling();
        }
    }
}

void Cat::onSlide(double dt) {
    double s = scale();
    std::uint32_t wid = support.windowID;
    auto frame = frameOf(wid);
    if (!frame) {
        endSlide();
        return;
    }
    follow(*frame, true);
    slideTime += dt;
    // Slides in pulls: the sine repeats about every 0.97 seconds, and its negative half is cut
    // off. The base speed swells from 40 to 270 and back during the first half of each round and
    // stays at 40 for the rest.
    double v = 40 + 230 * std::max(0.0, std::sin(6.5 * slideTime));
    pos.y -= v * s / 3 * ctx_.settings->speed * dt;
    setAnim(AnimKind::slide, false);
    double paws = pawHeight();
    ctx_.roster.clawsFollow(id, pos.y + paws - 2 * s);
    double fy = ctx_.world.floorY(pos.x, pos.y + 4);
    // The floor is tested before the window's lower edge, and the return keeps the test below from
    // ending the slide a second time.
    if (pos.y <= fy + 1) {
        endSlide();
        land(LandingHit{fy, Support::floor()});
        return;
    }
    if (pos.y + paws <= frame->minY() + 6 * s)
        endSlide();
}

// A hanging pet can pose, play an animation once, walk along the underside, turn, look at the
// pointer or another pet, hiss and trill; everything else needs the ground.
bool Cat::hangStepAllowed() const {
    if (!current)
        return true;
    // This goes by the order in which the kinds of step are declared: whatever stands before Climb
    // is allowed without being named here. Moving or inserting a kind there changes what a hanging
    // pet may do.
    std::size_t i = current->index();
    std::size_t climb = Step(step::Climb{}).index();
    if (i < climb)
        return true;
    return step::is<step::FaceMouse>(current) || step::is<step::Hiss>(current) ||
           step::is<step::Trill>(current);
}

void Cat::onHang(double dt) {
    double s = scale();
    std::uint32_t wid = support.windowID;
    auto frame = frameOf(wid);
    auto range = frame ? ctx_.world.hangSegment(wid, pos.x) : std::nullopt;
    if (!frame || !range || pos.x < range->lo - 5.2 * s || pos.x > range->hi + 5.2 * s) {
        startFalling();
        return;
    }
    follow(*frame, false);
    // The same 29 * s gives the hanging height in inAir, for aimed grabs and for catches on the
    // way down. The values must agree, or the pet would jump when it takes hold.
    pos.y = frame->minY() - 29 * s;
    // Lets a sideways offset go at once and a downward one fade at 6 * s per second: at scale 2,
    // an offset of -12 is gone after one second.
    if (jitter != Point{})
        jitter = {0, std::min(jitter.y + 6 * s * dt, 0.0)};
    hangMoving = false;

    // Puts the current step back at the head of the plan before letting go, so that it can still
    // be done on the ground. It reads the current step unchecked, which holds because
    // hangStepAllowed accepts having none.
    auto dropForStep = [&] {
        plan.insert(plan.begin(), *current);
        leaveStep();
        letGo();
    };
    if (!hangStepAllowed()) {
        dropForStep();
        return;
    }
    runPlan(dt);
    // The plan may itself have ended the hang, and the rest applies to a hanging pet only. The
    // step is then tested again because the plan may have moved on to one that needs the ground.
    if (support.kind != Support::Kind::hang)
        return;
    if (!hangStepAllowed()) {
        dropForStep();
        return;
    }
    if (anim != AnimKind::hang)
        setAnim(AnimKind::hang, false);
    if (step::is<step::Once>(current))
        finishStep();
}

void Cat::onFloor(double dt) {
    pos.y = ctx_.world.floorY(pos.x, pos.y + 10);
    XRange r = walkRange();
    pos.x = clampInto(pos.x, r.lo, r.hi);
    runPlan(dt);
}

void Cat::inAir(double dt) {
    double s = scale();
    double m = 13 * s;
    const World& world = ctx_.world;
    // The height before the move is kept because catching and landing ask whether a level was
    // crossed during this step. A fast fall could otherwise pass an edge between two steps
    // unnoticed.
    Point prev = pos;

    vel.dy -= gravity * dt;
    pos.x += vel.dx * dt;
    pos.y += vel.dy * dt;

    // screen edges with no screen beyond: bounce back
    Screen scr = world.screenFor(pos);
    Rect area{scr.frame.minX(), scr.frame.minY(), scr.frame.width,
              scr.visibleFrame.maxY() - scr.frame.minY()};
    // Bounces only where no screen lies 13 * s further out, so the pet can fly across to a
    // neighbouring screen. About a third of the speed is kept: -400 at the left edge becomes 140.
    // Taking the absolute value first means a second hit cannot turn the pet outward again.
    if (pos.x < area.minX() + m && !world.screen(Point{pos.x - m, pos.y})) {
        pos.x = area.minX() + m;
        vel.dx = std::fabs(vel.dx) * 0.35;
    } else if (pos.x > area.maxX() - m && !world.screen(Point{pos.x + m, pos.y})) {
        pos.x = area.maxX() - m;
        vel.dx = -std::fabs(vel.dx) * 0.35;
    }

    // the Dock's sides
    if (!leaping && world.dock) {
        const Rect& d = world.dock->rect;
        Rect box{pos.x - m, pos.y, 2 * m, m};
        // Both the old and the new height must be below the Dock's top. A pet that crosses the top
        // from above in this step is left to the landing test at the end.
        if (box.intersects(d) && pos.y < d.maxY() - 1 && prev.y < d.maxY() - 1) {
            auto fromLeft = [&] {
                pos.x = d.minX() - m;
                vel.dx = -std::fabs(vel.dx) * 0.35;
            };
            auto fromRight = [&] {
                pos.x = d.maxX() + m;
                vel.dx = std::fabs(vel.dx) * 0.35;
            };
            // The previous position tells which side was hit. With the Dock starting at 400 and m
            // at 39, a pet that was at 360 came from the left and is set back to 361. If it
            // already overlapped, the Dock's place on the screen decides.
            if (prev.x + m <= d.minX() + 1) {
                fromLeft();
            } else if (prev.x - m >= d.maxX() - 1) {
                fromRight();
            } else {
                switch (world.dock->edge) {
                case DockShape::Edge::bottom:
                    // Only a pet above the Dock is put on it: one beside it with its body over
                    // the edge would find nothing to land on there and hang in the air.
                    if (pos.x < d.minX()) {
                        fromLeft();
                    } else if (pos.x > d.maxX()) {
                        fromRight();
                    } else {
                        pos.y = d.maxY();
                        vel.dy = std::max(vel.dy, 0.0);
                    }
                    break;
                case DockShape::Edge::left:
                    fromRight();
                    break;
                case DockShape::Edge::right:
                    fromLeft();
                    break;
                }
            }
        }
    }

    // ceiling
    Screen top = world.screenFor(pos);
    double ceiling = top.visibleFrame.maxY() - 32 * s;
    if (pos.y > ceiling) {
        pos.y = ceiling;
        vel.dy = std::min(vel.dy, 0.0);
    }

    if (std::fabs(vel.dx) > 30)
        facingRight = vel.dx > 0;
    // The picture follows the steepness of the leap: rising at 600 with 400 sideways shows leapUp,
    // since 600 is more than 440, but with 600 sideways it shows jump.
    if (leaping) {
        if (vel.dy > 0)
            setAnim(vel.dy > 1.1 * std::fabs(vel.dx) ? AnimKind::leapUp : AnimKind::jump, false);
        else
            setAnim(-vel.dy > 0.7 * std::fabs(vel.dx) ? AnimKind::leapDown : AnimKind::jump, false);
    } else {
        setAnim(vel.dy > 60 ? AnimKind::jump : AnimKind::fall, false);
    }

    // an aimed grab
    if (grabbing) {
        std::uint32_t wid = *grabbing;
        auto frame = frameOf(wid);
        auto range = frame ? world.hangSegment(wid, pos.x) : std::nullopt;
        if (!frame || !range) {
            grabbing.reset();
        } else {
            double hangY = frame->minY() - 29 * s;
            // The grab works from just under the hanging height upward, unless the pet already
            // falls at 250 or faster. Past 500 the aim is given up, which opens the way to the
            // ordinary catch below.
            if (pos.y >= hangY - s && vel.dy > -250 && range->contains(pos.x)) {
                catchEdge(wid, *frame);
                return;
            }
            if (vel.dy < -500)
                grabbing.reset();
        }
    }

    // catching an underside on the way down
    if (mayCatch && !grabbing && vel.dy < 0 && ctx_.settings->allowClimbing && prev.y > pos.y) {
        std::optional<std::pair<std::uint32_t, Rect>> candidate;
        for (const auto& [wid, ranges] : world.hangs) {
            if (noCatch && *noCatch == wid)
                continue;
            auto frame = frameOf(wid);
            if (!frame)
                continue;
            double hangY = frame->minY() - 29 * s;
            // The hanging height must lie between the old and the new position: 600 counts for a
            // fall from 610 to 590.
            if (!(prev.y >= hangY && hangY > pos.y))
                continue;
            bool holds = std::any_of(ranges.begin(), ranges.end(), [&](const XRange& r) {
                return r.lo + 6.5 * s <= pos.x && pos.x <= r.hi - 6.5 * s;
            });
            if (holds) {
                candidate = {wid, *frame};
                break;
            }
        }
        if (candidate) {
            double r = ctx_.random.rnd(0, 1);
            // With activity 0.6, no plan and energy 0.5 the chance is 0.8 * 0.65 = 0.52; with a
            // plan waiting it drops to 0.24. A fall faster than 1600 is not caught, even with
            // catchAll set.
            double chance;
            if (vel.dy < -1600)
                chance = 0;
            else if (ctx_.environment.catchAll)
                chance = 1;
            else
                chance = (0.5 * profile.personality.activity + 0.5) * (plan.empty() ? 0.65 : 0.3) *
                         (energy < 0.2 ? 0.5 : 1);
            if (chance > r) {
                if (auto frame = frameOf(candidate->first)) {
                    catchEdge(candidate->first, *frame);
                    note(" catches " + std::to_string(candidate->first) + " on the way down");
                    return;
                }
            }
        }
    }

    // The window jumped from is remembered while the pet is still within its sides and no more
    // than 0.5 above its top, and it is handed to the landing test below. Rising higher, getting
    // past a side or losing the window clears it.
    if (takeoff) {
        auto top = world.platforms.find(*takeoff);
        auto frame = frameOf(*takeoff);
        if (top == world.platforms.end() || !frame || pos.y > top->second.y + 0.5 || pos.x < frame->minX() ||
            pos.x > frame->maxX())
            takeoff.reset();
    }
    if (vel.dy <= 0) {
        if (auto hit = world.landing(pos.x, prev.y, pos.y, takeoff))
            land(*hit);
    }
}

void Cat::inHand(double dt) {
    double s = scale();
    holdTime += dt;
    if (holdMood == HoldMood::calm) {
        jitter = {0, 0};
        return;
    }
    jitter = {ctx_.random.rnd(-1, 1) * s * 0.5, ctx_.random.rnd(-1, 1) * s / 3};
    // Breaking free ends the drag and releases the pointer before the pet is put in the air. It
    // costs 0.02 affection, with 0.05 as the lower limit, and the new value is stored at once.
    if (holdMood == HoldMood::escape && holdTime >= escapeAt) {
        jitter = {0, 0};
        dragging = false;
        releasePointer();
        support = Support::air();
        leaping = true;
        double side = ctx_.random.rnd(0, 1) < 0.5 ? -1 : 1;
        double vx = ctx_.random.rnd(260, 460);
        vel = {side * vx, ctx_.random.rnd(380, 620)};
        fleeing = true;
        scaredUntil = clock + 5;
        affection = std::max(0.05, std::min(1.0, affection - 0.02));
        ctx_.stores.saveAffection(*this);
        particles.emplace_back(Glyph::bang, facingRight ? 23 : 9, 31, 0, 6, 0.8, ctx_.random);
    }
}

} // namespace px
