/*
 * Builds dog animations as lists of timed vector poses, worked out from one breed's proportions. A
 * request enters through DogPoses::frames, which has drawn pick the builder for the kind and then
 * gives each returned pose a duration. Upright kinds edit a DogStand, whose joints and paws move
 * separately, and turn it into a DogPose at the end; sitting, lying, hanging and begging kinds
 * fill a DogPose directly. Paws and tails are derived from joints and body centres, so a builder
 * moves the body first and places them afterwards. Apart from the constant list of kinds, no state
 * is kept between calls.
 */
#include "kit/sprites/DogPoses.h"

#include "kit/sprites/Poses.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace px {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
constexpr double ground = 30;
// Where a leg ends above its foot: the foot's lowest row is the ground row.
constexpr double ankle = 29.8;

// A tail from its root: `angle` is the first piece's direction (0 straight back, positive up),
// `curl` how much the direction turns by the tip, most of it towards the end (a hook).
std::vector<P> tailLine(P root, double length, double angle, double curl) {
    // The result has five points, the root and the end of each of four equal pieces, so the drawn
    // path is `length` long however it bends.
    std::vector<P> points{root};
    P p = root;
    const int pieces = 4;
    for (int i = 0; i < pieces; ++i) {
        // f is the middle of the piece, 0.125, 0.375, 0.625 and 0.875. Squared, that gives the
        // pieces about 2, 14, 39 and 77 percent of `curl`, which is why the bend gathers at the
        // tip.
        const double f = (i + 0.5) / pieces;
        const double a = angle + curl * f * f;
        // Both parts are negative because the dog faces right and y grows downwards: minus x leads
        // behind it and minus y leads up.
        p = p + P{-std::cos(a) * length / pieces, -std::sin(a) * length / pieces};
        points.push_back(p);
    }
    return points;
}

// The breed's tail carriage; `raise` 0 at rest, 1 held high, `sway` turns it (a wag).
std::vector<P> breedTail(const DogBuild& b, P root, double raise, double sway = 0) {
    // `sway` is added to the starting angle alone, so a wag swings the whole tail about its root
    // without changing its bend. The collie at rest starts at -1.45, almost straight down, and its
    // curl of 2.4 brings the last piece to about +0.39, so the tip turns up again.
    switch (b.shape) {
    case DogShape::retriever:
        return tailLine(root, 6.4, std::lerp(-0.45, 0.55, raise) + sway, std::lerp(-0.35, -0.6, raise));
    case DogShape::dachshund:
        return tailLine(root, 5.4, std::lerp(0.45, 0.95, raise) + sway, std::lerp(0.25, 0.1, raise));
    case DogShape::collie:
        return tailLine(root, std::lerp(8.6, 7.6, raise), std::lerp(-1.45, 0.35, raise) + sway,
                        std::lerp(2.4, 1.0, raise));
    }
    return {};
}

// A tail lying on the ground behind a sitting or lying dog; `lift` raises its tip (a sweep).
std::vector<P> floorTail(const DogBuild& b, P root, double lift = 0) {
    const double length = b.shape == DogShape::dachshund ? 5 : b.shape == DogShape::collie ? 7 : 6.4;
    const double angle = -0.05 + 0.5 * lift;
    std::vector<P> points = tailLine(root, length, angle, 0.15 + 0.4 * lift);
    // Keeps the points at or above y = 29.7, so a tail that starts out slightly downwards can't
    // sink through the ground.
    for (auto& p : points)
        p.y = std::min(p.y, ground - 0.3);
    return points;
}

// Ear lift and ear swing come back as 0. A pose that replaces its head through this function must
// therefore set the ears afterwards, as leaping and fall do.
DogHead headAt(const DogBuild& b, P c, double tilt = 0, Eyes eyes = Eyes::open, DogJaw jaw = DogJaw::shut) {
    DogHead h;
    h.c = c;
    h.r = b.headR;
    h.tilt = tilt;
    h.eyes = eyes;
    h.jaw = jaw;
    return h;
}

// The four-legged skeleton of a standing dog.
struct DogStand {
    Ell body;
    P shoulder, hip;
    P fN, fF, bN, bF; // near and far, front and back ankles
    DogHead head;
    P neck;
    std::vector<P> tail;

    // Haunch, front legs and drops stay empty here; a kind that needs them adds them to the
    // returned pose.
    DogPose pose() const {
        DogPose p;
        p.body = body;
        p.head = head;
        p.neck = neck;
        p.tail = tail;
        // The far joints sit a little right of and above the near ones, which gives the body depth.
        const P farShift{1.3, -0.5};
        // Far legs come first in the list. The shift of 1.3 to the right equals the offset
        // standing and stride give the far ankles, so far legs run parallel to near ones.
        p.legs = {DogLeg{shoulder + farShift, fF, true}, DogLeg{hip + farShift, bF, true},
                  DogLeg{shoulder, fN, false}, DogLeg{hip, bN, false}};
        return p;
    }

    // Blends two stands for an in-between frame. Positions, body and head tilt are interpolated;
    // eyes, jaw and ears can't be blended this way and come whole from the nearer stand.
    static DogStand lerp(const DogStand& a, const DogStand& b, double t) {
        // At exactly 0.5 the second stand wins, so a halfway frame already wears its eyes and
        // mouth.
        DogStand s = t < 0.5 ? a : b;
        s.body = Ell::lerp(a.body, b.body, t);
        s.shoulder = P::lerp(a.shoulder, b.shoulder, t);
        s.hip = P::lerp(a.hip, b.hip, t);
        s.fN = P::lerp(a.fN, b.fN, t);
        s.fF = P::lerp(a.fF, b.fF, t);
        s.bN = P::lerp(a.bN, b.bN, t);
        s.bF = P::lerp(a.bF, b.bF, t);
        s.neck = P::lerp(a.neck, b.neck, t);
        s.head.c = P::lerp(a.head.c, b.head.c, t);
        s.head.tilt = std::lerp(a.head.tilt, b.head.tilt, t);
        // Points are paired by index, so tails of different lengths aren't blended and the chosen
        // stand keeps its own. Tails from breedTail all have five points.
        if (a.tail.size() == b.tail.size())
            for (std::size_t i = 0; i < a.tail.size(); ++i)
                s.tail[i] = P::lerp(a.tail[i], b.tail[i], t);
        return s;
    }
};

// Follows the body's centre but not its angle, so it has to be called after the body has moved,
// and a strongly tilted body needs its own correction, as in stretch. For the default build
// standing at rest the body's centre is (15, 20.7) and the root (6.9, 18.63).
P tailRoot(const DogBuild& b, const Ell& body) {
    return {body.c.x - 0.9 * b.bodyRx, body.c.y - 0.45 * b.bodyRy};
}

// The neutral stance that the other upright poses start from. With the default build (leg 8, half
// length 9) the joints lie at y = 22, the shoulder at x = 20.4 and the hip at 9.42, and the head's
// centre is at (24.9, 13).
DogStand standing(const DogBuild& b, double raise = 0) {
    DogStand s;
    const double top = ground - b.leg;
    s.body = {{15, top - 1.3}, b.bodyRx, b.bodyRy, 0};
    s.shoulder = {15 + 0.6 * b.bodyRx, top};
    s.hip = {15 - 0.62 * b.bodyRx, top};
    s.fN = {s.shoulder.x, ankle};
    s.fF = {s.shoulder.x + 1.3, ankle};
    s.bN = {s.hip.x, ankle};
    s.bF = {s.hip.x + 1.3, ankle};
    s.head = headAt(b, s.shoulder + b.headUp);
    s.neck = {15 + 0.7 * b.bodyRx, s.body.c.y - 0.3 * b.bodyRy};
    s.tail = breedTail(b, tailRoot(b, s.body), raise);
    return s;
}

// Moves the body and everything fixed to it, the paws staying put.
void lift(DogStand& s, double dy) {
    s.body.c.y += dy;
    s.shoulder.y += dy;
    s.hip.y += dy;
    s.head.c.y += dy;
    s.neck.y += dy;
    for (auto& p : s.tail)
        p.y += dy;
}

// The gait shared by walking, sniffing and carrying: diagonal pairs swing together, a paw lifts
// only while it swings forward.
DogStand stride(const DogBuild& b, int i, int count, double reach, double raise) {
    DogStand s = standing(b, raise);
    const double phi = i * twoPi / count;
    // A paw's place is a sine and its height the matching cosine. The cosine is positive just
    // while the sine grows, so a paw is in the air when it moves forward and on the ground when it
    // slides back.
    const double sn = std::sin(phi), c = std::cos(phi);
    const double s2 = std::sin(phi + std::numbers::pi), c2 = std::cos(phi + std::numbers::pi);
    const double step = b.shape == DogShape::dachshund ? 0.8 : 1.4;
    // Near front and far hind use the phase half a turn on, far front and near hind the plain one.
    // In walk's frame 2 the phase is 90 degrees: the plain pair is 2.6 ahead of its joints, the
    // other pair 2.6 behind, and all four paws are down.
    s.fN = {s.shoulder.x + reach * s2, ankle - step * std::max(c2, 0.0)};
    s.fF = {s.shoulder.x + 1.3 + reach * sn, ankle - step * std::max(c, 0.0)};
    s.bN = {s.hip.x + reach * sn, ankle - step * std::max(c, 0.0)};
    s.bF = {s.hip.x + 1.3 + reach * s2, ankle - step * std::max(c2, 0.0)};
    // The body sinks half a pixel twice per cycle, near the widest spread of the legs: frames 1,
    // 2, 5 and 6 of 8.
    lift(s, (i % (count / 2) == 1 || i % (count / 2) == 2) ? 0.5 : 0);
    // Built after the lift so that the root sits on the lowered body.
    s.tail = breedTail(b, tailRoot(b, s.body), raise, 0.12 * sn);
    return s;
}

// How steeply a sitting dog's body rises and its half length: a long back sits shorter.
std::pair<double, double> sitBody(const DogBuild& b) {
    if (b.shape == DogShape::dachshund)
        return {-0.72, 0.68 * b.bodyRx};
    return {-0.85, 0.8 * b.bodyRx};
}

// Sitting on the haunch, front legs straight.
DogPose sitting(const DogBuild& b, const DogHead& head) {
    DogPose p;
    const auto [angle, rx] = sitBody(b);
    p.body = {{15.5, ground - 0.5 * b.leg - b.bodyRy - 0.6}, rx, b.bodyRy, angle};
    // The front end of the tilted ellipse's long axis, from which neck and front legs hang. For
    // the default build the centre is (15.5, 20.8) and this point about (20.25, 15.39).
    const P front{p.body.c.x + rx * std::cos(angle), p.body.c.y + rx * std::sin(angle)};
    p.haunch = Ell{{11.6, ground - 3.7}, 4.8, 3.9, 0};
    p.neck = front + P{-0.6, 0.8};
    p.head = head;
    const double legX = front.x - 1.2;
    // The near hind foot must stay last: groom removes it with pop_back and draws a raised leg in
    // its place.
    p.legs = {DogLeg{{legX + 1.3, front.y + 3}, {legX + 1.8, ankle}, true},
              DogLeg{{legX, front.y + 3.5}, {legX + 0.5, ankle}, false},
              DogLeg{{12.4, ground - 1.2}, {14.8, ankle}, false}};
    p.tail = floorTail(b, {8.2, ground - 1.8});
    return p;
}

// The sitting head's centre.
P sitHeadAt(const DogBuild& b) {
    const bool low = b.shape == DogShape::dachshund;
    const auto [angle, rx] = sitBody(b);
    const P c{15.5, ground - 0.5 * b.leg - b.bodyRy - 0.6};
    const P front{c.x + rx * std::cos(angle), c.y + rx * std::sin(angle)};
    return {front.x + 1.4, front.y - b.headR - (low ? 0.6 : 1.6)};
}

DogHead sitHead(const DogBuild& b, double tilt = 0, Eyes eyes = Eyes::open, DogJaw jaw = DogJaw::shut) {
    return headAt(b, sitHeadAt(b), tilt, eyes, jaw);
}

// Lying like a sphinx, front legs forward, head up; `breath` 0 or 1.
DogPose lying(const DogBuild& b, double breath, Eyes eyes) {
    DogPose p;
    const double ry = 0.95 * b.bodyRy + 0.25 * breath;
    // The centre is derived from the height, so a breath swells the back upwards while the belly
    // stays at y = 29.8.
    p.body = {{14, ground - ry - 0.2}, b.bodyRx, ry, 0};
    p.haunch = Ell{{14 - 0.55 * b.bodyRx, ground - 3.2 - 0.1 * breath}, 3.9, 3.2, 0};
    const double sx = 14 + 0.55 * b.bodyRx;
    p.legs = {DogLeg{{sx + 1, ground - 2}, {sx + 5.2, ankle}, true},
              DogLeg{{sx, ground - 1.4}, {sx + 4.4, ankle}, false}};
    p.head = headAt(b, {sx + 3.2, ground - 2 * b.bodyRy - 1.2 - 0.15 * breath}, 0.05, eyes);
    p.neck = {sx, ground - 1.6 * b.bodyRy};
    p.tail = floorTail(b, {14 - 0.92 * b.bodyRx, ground - 1.6});
    return p;
}

// Flat out asleep, the chin on the front paws; `breath` 0 or 1.
DogPose sleeping(const DogBuild& b, double breath) {
    // Haunch and tail are kept from the lying pose; head, neck and legs are replaced below.
    DogPose p = lying(b, breath, Eyes::closed);
    p.body.ry *= 0.88;
    // Flattening about the centre would lift the belly off the ground, so the centre is worked out
    // again: the default half height goes from 4.37 to about 3.85 and the centre to about 25.95.
    p.body.c.y = ground - p.body.ry - 0.2;
    const double sx = 14 + 0.55 * b.bodyRx;
    p.head = headAt(b, {sx + 2.6, ground - 0.8 * b.headR - 1.3 + 0.1 * breath}, 0.12, Eyes::closed);
    p.neck = {sx - 0.5, ground - 1.3 * b.bodyRy};
    p.legs = {DogLeg{{sx, ground - 1.2}, {sx + 6, ankle}, false}};
    return p;
}

std::vector<DogPose> idle(const DogBuild& b) {
    const DogHead open = sitHead(b), blink = sitHead(b, 0, Eyes::closed);
    // A tail that thumps the floor now and then, as the cat's tip lifts.
    auto sit = [&](const DogHead& h, double sweep) {
        DogPose p = sitting(b, h);
        // Reuses the root sitting chose and changes only the sweep. The root is passed by value,
        // so overwriting the tail it came from does no harm.
        p.tail = floorTail(b, p.tail.front(), sweep);
        return p;
    };
    return {sit(open, 0),    sit(blink, 0), sit(open, 0),  sit(open, 0.45), sit(open, 0.9),
            sit(open, 0.45), sit(open, 0),  sit(blink, 0), sit(open, 0)};
}

std::vector<DogPose> walk(const DogBuild& b) {
    std::vector<DogPose> list;
    for (int i = 0; i < 8; ++i)
        list.push_back(stride(b, i, 8, 2.6, 0.25).pose());
    return list;
}

std::vector<DogPose> run(const DogBuild& b) {
    std::vector<DogPose> list;
    for (int i = 0; i < 6; ++i) {
        const double phi = i / 6.0 * twoPi;
        // The far legs lag by 0.6 radians, a little over half of the 60 degrees between two
        // frames.
        const double s = std::sin(phi), c = std::cos(phi), c2 = std::cos(phi - 0.6);
        DogStand st = standing(b, 0.6);
        const double reach = b.shape == DogShape::dachshund ? 3 : 4.2;
        st.body.angle = -0.08 * s;
        // The body is highest when the legs are spread. In frame 0 c is 1: the body is 0.7 up,
        // front paws reach ahead, hind paws behind, and all are off the ground. In frame 3 c is
        // -1: the body is 0.7 down and the near paws are drawn in under it, on the ground.
        lift(st, -0.7 * c);
        // A gallop: front and hind legs reach apart, the far legs a little behind.
        st.fN = {st.shoulder.x + reach * c, ankle - 1.6 * std::max(c, 0.0)};
        st.fF = {st.shoulder.x + 1.3 + reach * c2, ankle - 1.6 * std::max(c2, 0.0)};
        st.bN = {st.hip.x - reach * c, ankle - 1.6 * std::max(c, 0.0)};
        st.bF = {st.hip.x + 1.3 - reach * c2, ankle - 1.6 * std::max(c2, 0.0)};
        st.head.earLift = 0.35 + 0.2 * c;
        st.head.jaw = DogJaw::pant;
        st.tail = breedTail(b, tailRoot(b, st.body), 0.45, -0.25 + 0.15 * s);
        list.push_back(st.pose());
    }
    return list;
}

std::vector<DogPose> loaf(const DogBuild& b) {
    // Each entry pairs a breath with the eyes: one blink in the third frame, then three drowsy
    // frames before the eyes open again.
    const std::pair<double, Eyes> fs[] = {{0, Eyes::open}, {1, Eyes::open}, {0, Eyes::closed},
                                          {0, Eyes::open}, {1, Eyes::half}, {0, Eyes::half},
                                          {1, Eyes::half}, {0, Eyes::open}};
    std::vector<DogPose> list;
    for (const auto& [breath, eyes] : fs)
        list.push_back(lying(b, breath, eyes));
    return list;
}

std::vector<DogPose> sleep(const DogBuild& b) {
    return {sleeping(b, 0), sleeping(b, 1)};
}

// A play bow (front down, rear up) and a hind leg stretched back.
std::vector<DogPose> stretch(const DogBuild& b) {
    const DogStand s0 = standing(b);
    // Both stretches start as copies of the neutral stand, so whatever isn't changed below lines
    // up with the first and last frames.
    DogStand s1 = s0;
    const double drop = b.leg * 0.55;
    s1.body.angle = 0.3;
    s1.body.c.y += drop * 0.35;
    // The shoulder sinks by 55 percent of the leg, 4.4 for a leg of 8, while the hip rises by 1.
    // The front paws are placed from the shoulder's x, 5.5 ahead of it.
    s1.shoulder.y += drop;
    s1.hip.y -= 1;
    s1.fN = {s1.shoulder.x + 5.5, ankle};
    s1.fF = {s1.shoulder.x + 4.6, ankle};
    s1.neck = s1.neck + P{0, drop * 0.8};
    s1.head = headAt(b, {s0.head.c.x + 1.5, s0.head.c.y + drop + 2}, -0.15, Eyes::closed, DogJaw::wide);
    // The extra 1.5 upwards stands in for the rump's rise, which tailRoot can't see because it
    // ignores the body's angle.
    s1.tail = breedTail(b, tailRoot(b, s1.body) + P{0, -1.5}, 1);
    DogStand s1b = s1;
    s1b.head.eyes = Eyes::half;
    s1b.head.jaw = DogJaw::shut;
    DogStand s2 = s0;
    s2.body.angle = -0.05;
    s2.body.c.x += 1;
    s2.shoulder.x += 1;
    s2.hip.x += 1;
    s2.neck.x += 1;
    s2.head.c = s2.head.c + P{1, 0.4};
    s2.fN.x += 1;
    s2.fF.x += 1;
    // Measured from the hip after its move forward, so the near hind paw trails 6.5 behind it and
    // is raised by 1, while the far one keeps the weight.
    s2.bN = {s2.hip.x - 6.5, ankle - 1};
    s2.bF = {s2.hip.x + 1.5, ankle};
    s2.tail = breedTail(b, tailRoot(b, s2.body), 0.4);
    // Halfway frames take eyes and mouth from the second stand, so mid1 already shows the closed
    // eyes and wide jaw of the bow.
    const DogStand mid1 = DogStand::lerp(s0, s1, 0.5), mid2 = DogStand::lerp(s0, s2, 0.5);
    return {s0.pose(), mid1.pose(), s1.pose(), s1b.pose(),  mid1.pose(),
            s0.pose(), mid2.pose(), s2.pose(), mid2.pose(), s0.pose()};
}

// A dog grooms by scratching behind its ear with a hind foot.
std::vector<DogPose> groom(const DogBuild& b) {
    const P hc = sitHeadAt(b);
    auto scratch = [&](double up, Eyes eyes) {
        DogPose p = sitting(b, headAt(b, hc + P{0.3, 0.6}, -0.3, eyes));
        p.legs.pop_back(); // the near hind foot is up at the ear
        const P knee{13.5, ground - 4.5};
        // The leg goes into frontLegs so that it's drawn over the head. The knee stays fixed and
        // only the foot moves; a larger `up` puts it lower, 1.4 pixels below the ear position on
        // every second scratch.
        p.frontLegs = {DogLeg{knee, {hc.x - 2.2, hc.y + 2.6 + up}, false, true}};
        p.haunch->c.x += 0.3;
        return p;
    };
    std::vector<DogPose> list;
    for (int i = 0; i < 3; ++i) {
        list.push_back(scratch(0, Eyes::closed));
        list.push_back(scratch(1.4, Eyes::half));
    }
    list.push_back(sitting(b, headAt(b, hc, -0.1, Eyes::half)));
    return list;
}

std::vector<DogPose> yawn(const DogBuild& b) {
    return {sitting(b, sitHead(b)),
            sitting(b, sitHead(b, -0.15, Eyes::half, DogJaw::open)),
            sitting(b, sitHead(b, -0.3, Eyes::closed, DogJaw::wide)),
            sitting(b, sitHead(b, -0.15, Eyes::closed, DogJaw::open)),
            sitting(b, sitHead(b, 0, Eyes::half)),
            sitting(b, sitHead(b))};
}

std::vector<DogPose> happy(const DogBuild& b) {
    std::vector<DogPose> list;
    for (double sweep : {0.2, 1.0}) {
        DogPose p = sitting(b, sitHead(b, -0.05, Eyes::happy, DogJaw::pant));
        p.tail = floorTail(b, p.tail.front(), sweep);
        list.push_back(p);
    }
    return list;
}

// A bark: the head jerks up as the mouth opens.
std::vector<DogPose> bark(const DogBuild& b) {
    const P hc = sitHeadAt(b);
    // Only the head moves: it rises by 0.4 and then 0.8 and tips back further, and the last two
    // frames mirror the first two. The body and the start of the neck stay where sitting put them.
    return {sitting(b, sitHead(b)), sitting(b, headAt(b, hc + P{0, -0.4}, -0.15, Eyes::open, DogJaw::open)),
            sitting(b, headAt(b, hc + P{0.2, -0.8}, -0.3, Eyes::wide, DogJaw::wide)),
            sitting(b, headAt(b, hc + P{0, -0.4}, -0.15, Eyes::open, DogJaw::open)), sitting(b, sitHead(b))};
}

// Low to the ground, ready to pounce; the rear wiggles.
DogStand crouching(const DogBuild& b, double wiggle) {
    DogStand st = standing(b, 0.8);
    const double low = b.shape == DogShape::dachshund ? 1.4 : 3.2;
    lift(st, low);
    st.body.angle = 0.06;
    // Body and hip shift back together before the hind paws are placed from the hip, so the whole
    // rear moves while shoulder, head and front paws stay.
    st.body.c.x -= wiggle;
    st.hip.x -= wiggle;
    st.fN = {st.shoulder.x + 2.2, ankle};
    st.fF = {st.shoulder.x + 3.2, ankle};
    st.bN = {st.hip.x + 1.2, ankle};
    st.bF = {st.hip.x + 2.5, ankle};
    st.head = headAt(b, st.head.c + P{1.2, 2.2}, 0.05, Eyes::wide);
    st.neck.y += 0.5;
    st.tail = breedTail(b, tailRoot(b, st.body), 0.9, wiggle > 0 ? 0.25 : -0.1);
    return st;
}

std::vector<DogPose> crouch(const DogBuild& b) {
    std::vector<DogPose> list;
    for (int i = 0; i < 4; ++i)
        list.push_back(crouching(b, i % 2 == 1 ? 0.6 : 0).pose());
    return list;
}

// Stretched out in the air: front legs reaching ahead, hind legs pushing off.
DogStand leaping(const DogBuild& b, double k) {
    DogStand st = standing(b);
    lift(st, -4);
    st.body.angle = -0.33;
    // The joints don't turn with the body's angle, so they're moved by hand to match it: the
    // shoulder goes up a further 2.5 and the hip down 1.5. For a leg of 8 they end at y = 15.5 and
    // 19.5.
    st.shoulder = st.shoulder + P{0.5, -2.5};
    st.hip = st.hip + P{0, 1.5};
    st.neck = st.neck + P{0.5, -2.5};
    st.head = headAt(b, st.head.c + P{0.8, -2}, -0.15);
    st.head.earLift = 0.7;
    // The front paws hang from the shoulder, as they're in the air, while the hind ones are
    // measured from the ankle line they push off from. `k` is 0 or 1 and shifts both a little
    // between the two frames.
    st.fN = {st.shoulder.x + 4.5, st.shoulder.y + 4 + k};
    st.fF = {st.shoulder.x + 3.5, st.shoulder.y + 5.2 + k};
    st.bN = {st.hip.x - 5.5, ankle - 1 - 0.5 * k};
    st.bF = {st.hip.x - 4, ankle - 0.5 * k};
    st.tail = breedTail(b, tailRoot(b, st.body), 0.2, 0.35 + 0.1 * k);
    return st;
}

std::vector<DogPose> jump(const DogBuild& b) {
    return {leaping(b, 0).pose(), leaping(b, 1).pose()};
}

std::vector<DogPose> fall(const DogBuild& b) {
    std::vector<DogPose> list;
    for (double m : {0.0, 0.8}) {
        DogStand st = standing(b, 1);
        lift(st, -2);
        st.head = headAt(b, st.head.c, -0.1, Eyes::wide, DogJaw::open);
        st.head.earLift = 1;
        // All four paws are placed from their joints, not from the ground, and `m` spreads them
        // between the two frames.
        st.fN = {st.shoulder.x + 4 + m, st.shoulder.y + 4.5};
        st.fF = {st.shoulder.x + 2.5, st.shoulder.y + 6 - m};
        st.bN = {st.hip.x - 4 - m, st.hip.y + 4.5};
        st.bF = {st.hip.x - 2, st.hip.y + 6 - m};
        st.tail = breedTail(b, tailRoot(b, st.body), 1, 0.3 * m);
        list.push_back(st.pose());
    }
    return list;
}

// Held up by the scruff: the body hangs, the legs dangle.
std::vector<DogPose> dragged(const DogBuild& b) {
    std::vector<DogPose> list;
    // Half the hanging body's height. The cap of 7.2 limits how far up a long back reaches,
    // leaving room for the head.
    const double half = std::min(0.72 * b.bodyRx, 7.2);
    for (int i = 0; i < 4; ++i) {
        const double d = (i % 2 == 0) ? 0.5 : -0.5; // legs swing
        const double e = i < 2 ? 0.7 : -0.7;        // tail swings
        DogPose p;
        // The body is upright, so the breed's height becomes the width. The centre comes to 29.6 -
        // half, which fixes the lower end at y = 29.6 for every breed; the default build has half
        // = 6.48 and its top at 16.64.
        p.body = {{16, 29.6 - 2 * half + half}, b.bodyRy + 0.4, half, 0};
        const double top = p.body.c.y - half;
        p.head = headAt(b, {17, top - b.headR + 1.4}, 0.15, i == 3 ? Eyes::half : Eyes::wide);
        p.neck = {16.5, top + 1.5};
        const double shoulderY = top + 2.5, hipY = p.body.c.y + half - 2.5;
        // Front and hind paws swing in opposite directions. The hind paws stop at y = 31 to stay
        // inside the 32-pixel frame: a leg of 8 would otherwise reach 27.1 + 5.6 = 32.7.
        p.legs = {DogLeg{{17.3, shoulderY}, {18.2 + d, shoulderY + b.leg * 0.75}, true, false},
                  DogLeg{{15.8, hipY}, {16.3 - d, std::min(hipY + b.leg * 0.7, 31.0)}, true, false},
                  DogLeg{{14.8, hipY}, {14.3 - d, std::min(hipY + b.leg * 0.7, 31.0)}, false, false}};
        p.frontLegs = {DogLeg{{16.2, shoulderY}, {16.7 + d, shoulderY + b.leg * 0.75}, false, false}};
        p.tail = {{15, p.body.c.y + half - 1}, {13.5 + e, 30.2}, {13 + 2 * e, 31.5}};
        p.tailFront = false;
        list.push_back(p);
    }
    return list;
}

// Head down in the bowl, chewing.
std::vector<DogPose> eat(const DogBuild& b) {
    std::vector<DogPose> list;
    for (int i = 0; i < 4; ++i) {
        DogStand st = standing(b);
        st.fN.x += 0.8;
        st.fF.x += 0.8;
        // The head's height is measured from the ground, not from the shoulder, so dogs of any leg
        // length reach the bowl. Odd frames sit half a pixel lower with the jaw shut, which makes
        // the chewing.
        st.head = headAt(b, {st.shoulder.x + 3.6, ground - b.headR - 1.6 + (i % 2) * 0.5}, 0.65, Eyes::closed,
                         i % 2 == 0 ? DogJaw::open : DogJaw::shut);
        st.neck = st.neck + P{0.5, 1};
        list.push_back(st.pose());
    }
    return list;
}

// ---- kinds only dogs have

std::vector<DogPose> wag(const DogBuild& b) {
    std::vector<DogPose> list;
    for (int i = 0; i < 6; ++i) {
        DogStand st = standing(b, 1);
        st.head = headAt(b, st.head.c, -0.05, Eyes::happy, DogJaw::pant);
        st.tail = breedTail(b, tailRoot(b, st.body), 1, 0.45 * std::sin(i * twoPi / 6));
        // The rear sways with the tail.
        st.body.c.x -= 0.3 * std::sin(i * twoPi / 6);
        list.push_back(st.pose());
    }
    return list;
}

std::vector<DogPose> pant(const DogBuild& b) {
    std::vector<DogPose> list;
    for (int i = 0; i < 4; ++i) {
        DogPose p =
            sitting(b, headAt(b, sitHeadAt(b) + P{0, i % 2 == 1 ? 0.4 : 0}, 0, Eyes::open, DogJaw::pant));
        if (i % 2 == 1)
            p.body.ry += 0.3;
        list.push_back(p);
    }
    return list;
}

std::vector<DogPose> sniff(const DogBuild& b) {
    std::vector<DogPose> list;
    for (int i = 0; i < 8; ++i) {
        DogStand st = stride(b, i, 8, 1.6, 0.7);
        // Height comes from the ground, so the nose doesn't follow the body's bob; only its x
        // follows the shoulder.
        st.head = headAt(b, {st.shoulder.x + 4, ground - b.headR - 1.2}, 0.45,
                         i % 4 == 0 ? Eyes::half : Eyes::open);
        st.neck = st.neck + P{0.5, 1};
        list.push_back(st.pose());
    }
    return list;
}

// Trotting with the mouth open round a ball (the ball is drawn by the toy itself).
std::vector<DogPose> carry(const DogBuild& b) {
    std::vector<DogPose> list;
    for (int i = 0; i < 8; ++i) {
        DogStand st = stride(b, i, 8, 2.6, 0.8);
        // Offset from the stride's own head, so it keeps the bob of the gait, unlike the head in
        // sniff.
        st.head = headAt(b, st.head.c + P{0.3, 1.6}, 0.1, Eyes::happy, DogJaw::open);
        list.push_back(st.pose());
    }
    return list;
}

// Sitting up on the haunches, front paws folded.
std::vector<DogPose> beg(const DogBuild& b) {
    std::vector<DogPose> list;
    for (int i = 0; i < 2; ++i) {
        const double up = i == 1 ? 0.6 : 0;
        DogPose p;
        const double half = std::min(0.7 * b.bodyRx, 6.8);
        p.body = {{14.5, ground - 2 - half - up}, b.bodyRy + 0.2, half, 0.12};
        p.haunch = Ell{{13, ground - 3.4}, 4.6, 3.6, 0};
        const double top = p.body.c.y - half;
        // `top` already contains the rise, and `up` is taken off once more, so in the second frame
        // the head climbs 1.2 while the body climbs 0.6.
        p.head = headAt(b, {16.5, top - b.headR + 1.6 - up}, -0.1, Eyes::open,
                        i == 1 ? DogJaw::pant : DogJaw::shut);
        p.neck = {15.5, top + 1.5};
        const P shoulder{16.5, top + 3.5};
        // Two pieces form the one folded near leg. The second starts where the first ends, so the
        // offset (2.6, 2.4) must be the same in both.
        p.frontLegs = {DogLeg{shoulder, shoulder + P{2.6, 2.4}, false, false},
                       DogLeg{shoulder + P{2.6, 2.4}, shoulder + P{3.2, 4.4 - up}, false, false}};
        p.legs = {DogLeg{{17.4, top + 3}, {20.2, top + 5.2 - up}, true, false},
                  DogLeg{{13.6, ground - 1.2}, {16.4, ankle}, false}};
        p.tail = floorTail(b, {9.2, ground - 1.6}, i * 0.4);
        list.push_back(p);
    }
    return list;
}

// Shaking off water: the body wrings from side to side, ears flapping, drops flying.
std::vector<DogPose> shake(const DogBuild& b) {
    std::vector<DogPose> list;
    // The side the body is thrown to in each frame; the zeros at both ends let the shake start and
    // finish in a still stance.
    const double sides[] = {0, 1, -1, 1, -1, 0};
    for (int i = 0; i < 6; ++i) {
        const double s = sides[i];
        DogStand st = standing(b, 0.5);
        st.body.c.x += 0.7 * s;
        st.body.angle = 0.05 * s;
        st.head.tilt = 0.2 * s;
        st.head.earSwing = 2.2 * s;
        st.head.earLift = std::abs(s) * 0.45;
        st.head.eyes = s == 0 ? Eyes::open : Eyes::closed;
        st.tail = breedTail(b, tailRoot(b, st.body), 0.5, 0.3 * s);
        DogPose p = st.pose();
        // Five drops lie 5 pixels apart above the back, on three heights 1.8 apart; adding the
        // frame number to the index moves each drop to another height every frame. In frame 1 the
        // default build's first drop is at (7.5, 12.8).
        if (s != 0) {
            const double top = st.body.c.y - b.bodyRy;
            for (int k = 0; k < 5; ++k)
                p.drops.push_back({6 + 5.0 * k + 1.5 * s, top - 1.5 - ((k + i) % 3) * 1.8});
        }
        list.push_back(p);
    }
    return list;
}

// Sitting at the flap looking up, tail sweeping the floor, now and then a whine.
std::vector<DogPose> waitDoor(const DogBuild& b) {
    std::vector<DogPose> list;
    const double sweeps[] = {0, 0.6, 0, 0.6};
    for (int i = 0; i < 4; ++i) {
        DogPose p = sitting(b, sitHead(b, -0.3, Eyes::open, i == 2 ? DogJaw::open : DogJaw::shut));
        p.tail = floorTail(b, p.tail.front(), sweeps[i]);
        list.push_back(p);
    }
    return list;
}

// Leaping up after the ball, catching it and coming down.
std::vector<DogPose> catchBall(const DogBuild& b) {
    DogStand up = leaping(b, 0);
    up.body.angle = -0.6;
    // A new head drops the ear lift that leaping had set, so it's set again on the next line; the
    // same holds for the catch.
    up.head = headAt(b, up.head.c + P{-0.8, -1.5}, -0.45, Eyes::wide, DogJaw::wide);
    up.head.earLift = 0.6;
    DogStand caught = leaping(b, 1);
    caught.head = headAt(b, caught.head.c, -0.1, Eyes::happy, DogJaw::open);
    caught.head.earLift = 0.8;
    DogStand land = crouching(b, 0);
    land.head = headAt(b, land.head.c, 0.1, Eyes::happy, DogJaw::open);
    return {up.pose(), caught.pose(), land.pose()};
}

// Kinds without a case give an empty list, which frames passes on as no frames. The dog's bark is
// filed under meow.
std::vector<DogPose> drawn(const DogBuild& b, AnimKind kind) {
    switch (kind) {
    case AnimKind::idle:
        return idle(b);
    case AnimKind::walk:
        return walk(b);
    case AnimKind::run:
        return run(b);
    case AnimKind::loaf:
        return loaf(b);
    case AnimKind::sleep:
        return sleep(b);
    case AnimKind::stretch:
        return stretch(b);
    case AnimKind::groom:
        return groom(b);
    case AnimKind::yawn:
        return yawn(b);
    case AnimKind::happy:
        return happy(b);
    case AnimKind::meow:
        return bark(b);
    case AnimKind::crouch:
        return crouch(b);
    case AnimKind::jump:
        return jump(b);
    case AnimKind::fall:
        return fall(b);
    case AnimKind::dragged:
        return dragged(b);
    case AnimKind::eat:
        return eat(b);
    case AnimKind::wag:
        return wag(b);
    case AnimKind::pant:
        return pant(b);
    case AnimKind::sniff:
        return sniff(b);
    case AnimKind::carry:
        return carry(b);
    case AnimKind::beg:
        return beg(b);
    case AnimKind::shake:
        return shake(b);
    case AnimKind::waitDoor:
        return waitDoor(b);
    case AnimKind::catchBall:
        return catchBall(b);
    default:
        return {};
    }
}

} // namespace

const std::vector<AnimKind>& DogPoses::drawnKinds() {
    using K = AnimKind;
    // Must name the same kinds as the cases in drawn. It's built on the first call and lives until
    // the program ends, so the returned reference stays valid.
    static const std::vector<AnimKind> kinds{
        K::idle,  K::walk,  K::run,    K::loaf, K::sleep, K::stretch,  K::groom,    K::yawn,
        K::happy, K::meow,  K::crouch, K::jump, K::fall,  K::dragged,  K::eat,      K::wag,
        K::pant,  K::sniff, K::carry,  K::beg,  K::shake, K::waitDoor, K::catchBall};
    return kinds;
}

std::vector<TimedDogPose> DogPoses::frames(const DogBuild& build, AnimKind kind) {
    std::vector<DogPose> poses = drawn(build, kind);
    std::vector<TimedDogPose> out;
    if (poses.empty())
        return out;
    // Kinds only dogs have run at an even rate, each frame lasting one over the kind's frame rate;
    // 8 frames per second would give 0.125.
    if (anim::isDogOnly(kind)) {
        for (auto& p : poses)
            out.push_back({std::move(p), 1.0 / anim::defaultFPS(kind)});
        return out;
    }
    // A kind the cats have keeps the cat's beat, frame for frame.
    const std::vector<TimedPose> beat = Poses::frames(kind);
    // Durations are matched by position. Poses beyond the end of the cat's list repeat its last
    // duration, and surplus durations are ignored, so a changed frame count shifts the rhythm
    // without an error.
    for (std::size_t i = 0; i < poses.size(); ++i)
        out.push_back({std::move(poses[i]), i < beat.size() ? beat[i].duration : beat.back().duration});
    return out;
}

} // namespace px
