/*
 * Builds the lists of timed poses that the generated cat is drawn from. `frames` maps an animation
 * kind to one of the list builders, in some cases changing the timing or length of the result. The
 * sitting lists vary one seated pose through `sit` and `sitPose`, the lists on four legs fill a
 * `Stand` and turn it into a `Pose`, and the rest fill a `Pose` directly. In the coordinates y
 * grows downward and a resting paw is at y = 30, so subtracting from y lifts a part. No state is
 * kept between calls, so the builders can be called in any order.
 */
#include "kit/sprites/Poses.h"

#include "kit/sprites/Stand.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace px {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// Replaces the duration of every frame, so differences in timing within the list are lost. The
// list is taken by value, and the caller's own list stays as it was unless it is moved in.
std::vector<TimedPose> withDuration(std::vector<TimedPose> list, double seconds) {
    for (auto& f : list)
        f.duration = seconds;
    return list;
}

Head sitHeadWith(double face, Eyes eyes = Eyes::open, Mouth mouth = Mouth::none) {
    Head h = Poses::sitHead;
    h.face = face;
    h.eyes = eyes;
    h.mouth = mouth;
    return h;
}

// Moves the head as well, while `sitPose` leaves the body where it is, so `c` has to stay near
// (20.5, 11) for head and body to meet.
Head headAt(P c, double face, Eyes eyes = Eyes::open, Mouth mouth = Mouth::none) {
    Head h = Poses::sitHead;
    h.c = c;
    h.face = face;
    h.eyes = eyes;
    h.mouth = mouth;
    return h;
}

TimedPose sit(const Head& head, double seconds, double tip = 0, bool raisePaw = false) {
    return {Poses::sitPose(head, tip, raisePaw), seconds};
}

} // namespace

// The near front leg goes into exactly one list: `frontLimbs` when raised, with its paw up at y =
// 15.8, or `nearLimbs` when it stands on the ground. Only the last tail point follows `tailTip`:
// 2.4 moves it from y = 28.4 up to 26, and the rest of the curl stays still.
Pose Poses::sitPose(const Head& head, double tailTip, bool raisePaw) {
    Pose p;
    p.body = {{17, 19.6}, 4.4, 7.6, 0.28};
    p.head = head;
    p.haunch = Ell{{12.5, 24.6}, 6.2, 5.4, 0};
    p.farLimbs = {Limb{{16.8, 22}, {17.6, 30}, 1.15, true}};
    if (raisePaw)
        p.frontLimbs = {Limb{{18.6, 21.5}, {22.3, 15.8}}};
    else
        p.nearLimbs = {Limb{{18.8, 22}, {19.6, 30}}};
    p.paws = {Ell{{14.8, 29.5}, 2.6, 1.3, 0}};
    p.tail = {{8, 28.4}, {11.5, 30}, {17, 30}, {21.5, 29.7}, {24, 28.4 - tailTip}};
    p.tailR = 1.1;
    p.tailFront = true;
    return p;
}

// Breathing in raises the body's centre by as much as it grows the vertical radius, so the belly
// stays on the ground: 25.4 + 4.6 = 30 at b = 0 and 25.1 + 4.9 = 30 at b = 1. Changing one factor
// without the other makes the cat sink or float.
Pose Poses::loafPose(double b, Eyes eyes) {
    Pose p;
    p.body = {{15, 25.4 - 0.3 * b}, 9, 4.6 + 0.3 * b, 0};
    p.head = Head{{23.2, 20.2 - 0.15 * b}, 5, 1, eyes};
    p.paws = {Ell{{25, 29.6}, 2.4, 1.1, 0}};
    p.tail = {{7, 27.6}, {3.6, 29.3}, {1.6, 29.5}};
    p.tailR = 1.1;
    return p;
}

// The body breathes as in `loafPose` with its lower edge fixed at 30, but the head sinks by 0.1 as
// the body rises.
Pose Poses::sleepPose(double b) {
    Pose p;
    p.body = {{15.5, 25.4 - 0.3 * b}, 9.6, 4.6 + 0.3 * b, 0};
    p.head = Head{{22.6, 25.4 + 0.1 * b}, 4.6, 0.5, Eyes::closed};
    p.tail = {{6.5, 27.4}, {9, 30}, {15, 30.1}, {21, 30.1}, {25.5, 29.3}, {27.6, 27.8}};
    p.tailR = 1.15;
    p.tailFront = true;
    return p;
}

std::vector<TimedPose> Poses::idle() {
    const Head blink = sitHeadWith(1.5, Eyes::closed);
    return {sit(sitHead, 1.8),       sit(blink, 0.12),       sit(sitHead, 1.3),
            sit(sitHead, 0.14, 1.2), sit(sitHead, 0.2, 2.4), sit(sitHead, 0.14, 1.2),
            sit(sitHead, 1.1),       sit(blink, 0.12),       sit(sitHead, 0.6)};
}

// `face` goes from 1.5 through 0 to -1.5 and back, with frames of 0.1 seconds softening the turns.
// Only the way out pauses and blinks at 0; the way back passes straight through.
std::vector<TimedPose> Poses::lookAround() {
    return {sit(sitHeadWith(1.5), 0.9),  sit(sitHeadWith(0.6), 0.1),
            sit(sitHeadWith(0), 1.3),    sit(sitHeadWith(0, Eyes::closed), 0.12),
            sit(sitHeadWith(0), 0.5),    sit(sitHeadWith(-0.8), 0.1),
            sit(sitHeadWith(-1.5), 1.2), sit(sitHeadWith(-0.6), 0.1),
            sit(sitHeadWith(0.6), 0.1),  sit(sitHeadWith(1.5), 0.6)};
}

std::vector<TimedPose> Poses::yawn() {
    return {sit(sitHead, 0.3),
            sit(headAt({20.5, 10.5}, 1.5, Eyes::half, Mouth::open), 0.2),
            sit(headAt({20.5, 10}, 1.5, Eyes::closed, Mouth::wide), 0.9),
            sit(headAt({20.5, 10.5}, 1.5, Eyes::closed, Mouth::open), 0.2),
            sit(sitHeadWith(1.5, Eyes::half), 0.35),
            sit(sitHead, 0.3)};
}

std::vector<TimedPose> Poses::happy() {
    const Head h = sitHeadWith(0.2, Eyes::happy);
    return {sit(h, 0.45), sit(h, 0.45, 1.5)};
}

std::vector<TimedPose> Poses::meow() {
    return {sit(sitHeadWith(0.5), 0.15), sit(sitHeadWith(0.5, Eyes::open, Mouth::open), 0.25),
            sit(sitHeadWith(0.5, Eyes::open, Mouth::wide), 0.45),
            sit(sitHeadWith(0.5, Eyes::open, Mouth::open), 0.15), sit(sitHeadWith(0.5), 0.3)};
}

// Three rounds of lick and wipe bob the head by 0.7, then a last frame puts the paw down. `frames`
// cuts the first three entries out of this list for the swat, so those must keep the raised paw.
std::vector<TimedPose> Poses::groom() {
    const Head lick = headAt({21, 12.6}, 1.3, Eyes::closed, Mouth::tongue);
    const Head wipe = headAt({21, 13.3}, 1.3, Eyes::closed);
    std::vector<TimedPose> list;
    for (int i = 0; i < 3; ++i) {
        list.push_back(sit(lick, 0.2, 0, true));
        list.push_back(sit(wipe, 0.18, 0, true));
    }
    list.push_back(sit(headAt({21, 12}, 1.3, Eyes::half), 0.6));
    return list;
}

std::vector<TimedPose> Poses::loaf() {
    struct F {
        double b;
        Eyes eyes;
        double seconds;
    };
    const F fs[] = {{0, Eyes::open, 1.3}, {1, Eyes::open, 1.3}, {0, Eyes::closed, 0.12},
                    {0, Eyes::open, 1.0}, {1, Eyes::half, 1.5}, {0, Eyes::half, 1.5},
                    {1, Eyes::half, 1.5}, {0, Eyes::open, 0.8}};
    std::vector<TimedPose> list;
    for (const auto& f : fs)
        list.push_back({loafPose(f.b, f.eyes), f.seconds});
    return list;
}

std::vector<TimedPose> Poses::sleep() {
    return {{sleepPose(0), 1.3}, {sleepPose(1), 1.3}};
}

// One stride in eight steps of 45 degrees. A paw's x follows the sine, so it moves forward exactly
// while the cosine is positive, which is when `max` lets it lift: at i = 0 the far front paw is at
// y = 28.6 while the near one stays at 30. The second pair runs half a turn later.
std::vector<TimedPose> Poses::walk() {
    const Stand base;
    std::vector<TimedPose> list;
    for (int i = 0; i < 8; ++i) {
        const double phi = i * 0.125 * twoPi;
        const double s = std::sin(phi), c = std::cos(phi);
        const double s2 = std::sin(phi + std::numbers::pi), c2 = std::cos(phi + std::numbers::pi);
        // The trunk dips by 0.6 in frames 1, 2, 5 and 6, twice per stride, around the moments when
        // the legs are widest apart.
        const double k = (i % 4 == 1 || i % 4 == 2) ? 0.6 : 0;
        Stand st;
        st.body = {{15, 21 + k}, 8.5, 4.5, 0};
        st.head = Head{{24.5, 15.5 + 0.8 * k}, 5, 1.5};
        st.shoulder = {20.5, 22.5 + k};
        st.hip = {9.5, 22.5 + k};
        // Diagonal pairs swing together; a paw lifts only while it swings forward.
        st.fN = {20.5 + 2.8 * s2, 30 - 1.4 * std::max(c2, 0.0)};
        st.fF = {22 + 2.8 * s, 30 - 1.4 * std::max(c, 0.0)};
        st.bN = {9.5 + 2.8 * s, 30 - 1.4 * std::max(c, 0.0)};
        st.bF = {11 + 2.8 * s2, 30 - 1.4 * std::max(c2, 0.0)};
        // Each frame starts from a fresh copy of the resting tail, so the sway added below doesn't
        // build up from frame to frame. Those lines index points 2 and 3, so the default tail
        // needs at least four points.
        st.tail = base.tail;
        st.tail[2].x += 0.7 * s;
        st.tail[3] = st.tail[3] + P{1.1 * s, 0.5 * c};
        st.tailR = 1.2;
        list.push_back({st.pose(), 0.1});
    }
    return list;
}

// The cosine drives everything together. At i = 0 the body is longest (9.5) and highest, with the
// near paws at x = 25.7 and 5.3, both lifted to 28.2; at i = 3 it is shortest (8.5) and they
// gather at 17.3 and 13.7 on the ground. The far legs trail by 0.6 radians.
std::vector<TimedPose> Poses::run() {
    std::vector<TimedPose> list;
    for (int i = 0; i < 6; ++i) {
        const double phi = i / 6.0 * twoPi;
        const double s = std::sin(phi), c = std::cos(phi), c2 = std::cos(phi - 0.6);
        Stand st;
        st.body = {{15.5, 20.4 - 0.7 * c}, 9 + 0.5 * c, 4.2, -0.08 * s};
        st.head = Head{{25.2 + 0.5 * c, 14.6 - 0.5 * c}, 5, 1.5};
        st.shoulder = {21, 22 - 0.7 * c};
        st.hip = {10, 22 - 0.7 * c};
        // A gallop: front and hind legs reach apart, the far legs a little behind.
        st.fN = {21.5 + 4.2 * c, 30 - 1.8 * std::max(c, 0.0)};
        st.fF = {22.5 + 4.2 * c2, 30 - 1.8 * std::max(c2, 0.0)};
        st.bN = {9.5 - 4.2 * c, 30 - 1.8 * std::max(c, 0.0)};
        st.bF = {10.5 - 4.2 * c2, 30 - 1.8 * std::max(c2, 0.0)};
        st.tail = {{7, 19.5}, {4, 18.3}, {1.8, 16.8 + s}};
        st.tailR = 1.2;
        list.push_back({st.pose(), 0.075});
    }
    return list;
}

// Two stretches, each entered and left through a pose halfway from the resting stand. A positive
// body angle tips the head end down, as in the bow, and a negative one tips it up.
std::vector<TimedPose> Poses::stretch() {
    const Stand s0;
    Stand s1; // the bow, front legs forward
    s1.body = {{15.5, 22}, 9, 4.2, 0.33};
    s1.head = Head{{25.2, 22.4}, 5, 1.5, Eyes::closed, Mouth::wide};
    s1.shoulder = {21, 25};
    s1.hip = {9.5, 19.8};
    s1.fN = {28.3, 30};
    s1.fF = {26.8, 30};
    s1.tail = {{7.5, 17.5}, {6, 13}, {6.5, 8.5}, {8.5, 5.5}};
    // Same bow with the mouth closed and the eyes half open, so only the face changes while the
    // body holds still.
    Stand s1b = s1;
    s1b.head.eyes = Eyes::half;
    s1b.head.mouth = Mouth::none;
    Stand s2; // a hind leg stretched back
    s2.body = {{16.5, 21}, 9, 4.3, -0.06};
    s2.head = Head{{25.5, 14.6}, 5, 1.5};
    s2.shoulder = {21.5, 22.5};
    s2.hip = {10.5, 22};
    s2.fN = {21.5, 30};
    s2.fF = {23, 30};
    s2.bN = {2.6, 28.6};
    s2.bF = {11.5, 30};
    s2.tail = {{8.2, 19.5}, {5.5, 17.5}, {3.5, 15}, {3, 12}};
    const Stand mid1 = Stand::lerp(s0, s1, 0.5), mid2 = Stand::lerp(s0, s2, 0.5);
    return {{s0.pose(), 0.25},   {mid1.pose(), 0.12}, {s1.pose(), 0.8},    {s1b.pose(), 0.45},
            {mid1.pose(), 0.12}, {s0.pose(), 0.2},    {mid2.pose(), 0.12}, {s2.pose(), 0.7},
            {mid2.pose(), 0.12}, {s0.pose(), 0.3}};
}

std::vector<TimedPose> Poses::crouch() {
    std::vector<TimedPose> list;
    for (int i = 0; i < 4; ++i) {
        // The body, hip, near hind paw and tail root shift together, while the head, front paws
        // and far hind paw stay planted.
        const double w = (i % 2 == 1) ? 0.6 : 0; // the rear wiggles
        Stand st;
        st.body = {{15 - w, 25.2}, 9, 3.9, 0.04};
        st.head = Head{{25, 21.6}, 5, 1.6, Eyes::wide};
        st.shoulder = {21, 26.3};
        st.hip = {9.5 - w, 26};
        st.fN = {22.5, 30};
        st.fF = {23.6, 30};
        st.bN = {10.5 - w, 30};
        st.bF = {12, 30};
        // The tail tip rises only in frame 1, so frames 1 and 3 differ although their wiggle is
        // the same.
        st.tail = {{6.8 - w, 24.5}, {4.2, 25.6}, {2.4, 26.6}, {1.4, i == 1 ? 26 : 27.2}};
        st.tailR = 1.2;
        list.push_back({st.pose(), 0.12});
    }
    return list;
}

std::vector<TimedPose> Poses::jump() {
    std::vector<TimedPose> list;
    for (int i = 0; i < 2; ++i) {
        const double b = i;
        Stand st;
        st.body = {{15.5, 18.5}, 9.2, 4, -0.35};
        st.head = Head{{25, 11.5}, 5, 1.5};
        st.shoulder = {21, 16.5};
        st.hip = {10, 21};
        st.fN = {26, 21 + b};
        st.fF = {25, 22.5 + b};
        st.bN = {4, 28.5 - 0.5 * b};
        st.bF = {5.5, 29.5 - 0.5 * b};
        st.tail = {{7.5, 20}, {4.5, 20.5}, {2, 19.5 + b}, {0.8, 18 + b}};
        st.tailR = 1.2;
        list.push_back({st.pose(), 0.15});
    }
    return list;
}

// The second frame spreads the near paws outward by 0.8 and lifts the far ones by 0.8, so the legs
// paddle in the air.
std::vector<TimedPose> Poses::fall() {
    std::vector<TimedPose> list;
    for (double m : {0.0, 0.8}) {
        Stand st;
        st.body = {{15.5, 19}, 8.5, 4.5, 0};
        st.head = Head{{24.5, 13}, 5, 1.5, Eyes::wide, Mouth::none, true};
        st.shoulder = {20.5, 21};
        st.hip = {10, 21};
        st.fN = {25 + m, 27};
        st.fF = {23.5, 28.5 - m};
        st.bN = {6 - m, 27};
        st.bF = {8, 28.5 - m};
        st.tail = {{7.5, 18}, {5, 14}, {5.5 + m, 9.5}, {7.5 + m, 7}};
        st.tailR = 1.2;
        list.push_back({st.pose(), 0.12});
    }
    return list;
}

std::vector<TimedPose> Poses::dragged() {
    std::vector<TimedPose> list;
    for (int i = 0; i < 4; ++i) {
        // The legs change every frame and the tail every second one, so the four frames run
        // through all four combinations. Left and right paws take `d` with opposite signs, so they
        // spread and close instead of swaying to one side.
        const double d = (i % 2 == 0) ? 0.5 : -0.5; // legs swing
        const double e = i < 2 ? 0.8 : -0.8;        // tail swings
        Pose p;
        p.body = {{16, 19.6}, 4.8, 7.2, 0};
        p.head = Head{{16, 9.4}, 5, 0, i == 3 ? Eyes::half : Eyes::wide, Mouth::none, true};
        // The hind legs hang behind the body but are not in shadow.
        p.farLimbs = {Limb{{13.8, 24}, {13.4 - d, 30}}, Limb{{18.2, 24}, {18.6 + d, 30}}};
        p.frontLimbs = {Limb{{13.2, 15.5}, {12.2 - d, 22}}, Limb{{18.8, 15.5}, {19.8 + d, 22}}};
        p.tail = {{16, 25.5}, {17.5 + e, 28.8}, {20 + e, 30.3}};
        p.tailR = 1.1;
        list.push_back({p, 0.16});
    }
    return list;
}

// Kinds without a list of their own borrow a similar one. There is no `default`, so a compiler
// that warns about unhandled enumerators can point out a new kind; at run time such a value falls
// through to the idle list.
std::vector<TimedPose> Poses::frames(AnimKind kind) {
    switch (kind) {
    case AnimKind::idle:
    case AnimKind::pant:
    case AnimKind::waitDoor:
        return idle();
    case AnimKind::lookAround:
        return lookAround();
    case AnimKind::walk:
    case AnimKind::sniff:
    case AnimKind::carry:
        return walk();
    case AnimKind::run:
        return run();
    case AnimKind::loaf:
    case AnimKind::knead:
        return loaf();
    case AnimKind::sleep:
    case AnimKind::roll:
        return sleep();
    case AnimKind::stretch:
    case AnimKind::arch:
    case AnimKind::shake:
        return stretch();
    case AnimKind::groom:
    case AnimKind::groomLeg:
        return groom();
    case AnimKind::yawn:
        return yawn();
    case AnimKind::happy:
    case AnimKind::wag:
        return happy();
    case AnimKind::meow:
    case AnimKind::beg:
        return meow();
    case AnimKind::crouch:
    case AnimKind::dig:
    case AnimKind::squat:
        return crouch();
    case AnimKind::fall:
        return fall();
    case AnimKind::dragged:
    case AnimKind::slide:
        return dragged();
    case AnimKind::climb:
    case AnimKind::hang:
        // These are still upright walking poses, one cycle taking 8 * 0.12 = 0.96 seconds instead
        // of 0.8; `SpriteFactory` turns the finished drawing for climb.
        return withDuration(walk(), 0.12);
    case AnimKind::eat:
        return withDuration(crouch(), 0.4);
    case AnimKind::swat: {
        auto list = groom();
        // Keeps lick, wipe, lick, which all have the paw raised. With a shorter groom list,
        // `resize` would append empty poses instead of cutting.
        list.resize(3);
        return withDuration(std::move(list), 0.2);
    }
    case AnimKind::struggle:
        return withDuration(dragged(), 0.1);
    case AnimKind::jump:
    case AnimKind::leapUp:
    case AnimKind::leapDown:
    case AnimKind::catchBall:
        return jump();
    }
    return idle();
}

} // namespace px
