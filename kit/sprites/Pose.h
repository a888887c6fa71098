#pragma once
#include <optional>
#include <vector>

// The vector skeleton of one drawn cat frame. Positions are pixels of a 32 x 32 frame, x to the
// right, y downwards; the cat faces right. Angles are radians.
namespace px {

struct P {
    double x = 0, y = 0;
    bool operator==(const P&) const = default;
    P operator+(const P& o) const { return {x + o.x, y + o.y}; }
    static P lerp(const P& a, const P& b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
};

inline double lerpD(double a, double b, double t) {
    return a + (b - a) * t;
}

struct Ell {
    P c;
    double rx = 0, ry = 0;
    // Positive turns clockwise on screen: the right end tips down.
    double angle = 0;
    bool operator==(const Ell&) const = default;
    static Ell lerp(const Ell& a, const Ell& b, double t) {
        return {P::lerp(a.c, b.c, t), lerpD(a.rx, b.rx, t), lerpD(a.ry, b.ry, t), lerpD(a.angle, b.angle, t)};
    }
};

// A straight capsule from the shoulder or hip end to the paw end.
struct Limb {
    P from, to;
    double r = 1.15;
    // On the far side of the body: drawn a quarter darker.
    bool far = false;
    bool operator==(const Limb&) const = default;
};

enum class Eyes { open, closed, half, happy, wide };
enum class Mouth { none, open, wide, tongue };

struct Head {
    P c;
    // Drawn as an ellipse of 1.08 r across and 0.94 r up and down.
    double r = 5;
    // How far eyes, nose and mouth sit right of a face seen from the front.
    double face = 1.5;
    Eyes eyes = Eyes::open;
    Mouth mouth = Mouth::none;
    bool earsBack = false;
    // Gaze; 0 means "where the face points".
    double look = 0;
    bool operator==(const Head&) const = default;
    static Head lerp(const Head& a, const Head& b, double t) {
        const Head& whole = t < 0.5 ? a : b;
        Head h = whole;
        h.c = P::lerp(a.c, b.c, t);
        h.r = lerpD(a.r, b.r, t);
        h.face = lerpD(a.face, b.face, t);
        return h;
    }
};

struct Pose {
    Ell body;
    Head head;
    // The hind quarter of a sitting cat, drawn over the body.
    std::optional<Ell> haunch;
    std::vector<Limb> farLimbs;   // behind the body
    std::vector<Limb> nearLimbs;  // in front of the body, behind the head
    std::vector<Limb> frontLimbs; // in front of the head
    std::vector<Ell> paws;
    // Root to tip; fewer than two points draw no tail.
    std::vector<P> tail;
    double tailR = 1.2; // at the root; the tip is 0.78 of it
    bool tailFront = false;
    bool operator==(const Pose&) const = default;
};

} // namespace px
