#include "kit/sprites/Stand.h"

namespace px {

Pose Stand::pose() const {
    Pose p;
    p.body = body;
    p.head = head;
    p.tail = tail;
    p.tailR = tailR;
    // The far joints sit a little right of and above the near ones, which gives the body depth.
    const P farShift{1.4, -0.6};
    p.farLimbs = {Limb{shoulder + farShift, fF, 1.15, true}, Limb{hip + farShift, bF, 1.15, true}};
    p.nearLimbs = {Limb{shoulder, fN, 1.15, false}, Limb{hip, bN, 1.15, false}};
    return p;
}

Stand Stand::lerp(const Stand& a, const Stand& b, double t) {
    Stand s;
    s.body = Ell::lerp(a.body, b.body, t);
    s.head = Head::lerp(a.head, b.head, t);
    s.shoulder = P::lerp(a.shoulder, b.shoulder, t);
    s.hip = P::lerp(a.hip, b.hip, t);
    s.fN = P::lerp(a.fN, b.fN, t);
    s.fF = P::lerp(a.fF, b.fF, t);
    s.bN = P::lerp(a.bN, b.bN, t);
    s.bF = P::lerp(a.bF, b.bF, t);
    if (a.tail.size() == b.tail.size()) {
        s.tail.resize(a.tail.size());
        for (std::size_t i = 0; i < a.tail.size(); ++i)
            s.tail[i] = P::lerp(a.tail[i], b.tail[i], t);
    } else {
        s.tail = t < 0.5 ? a.tail : b.tail;
    }
    // Every blended pair shares one tail radius.
    s.tailR = a.tailR;
    return s;
}

} // namespace px
