#pragma once
#include "kit/sprites/Pose.h"

namespace px {

// The four-legged skeleton most frames are built from; the defaults are the cat standing on the
// ground line y = 30 with its tail raised in a hook.
struct Stand {
    Ell body{{15, 21}, 8.5, 4.5, 0};
    Head head{{24.5, 15.5}};
    P shoulder{20.5, 22.5}; // near front leg
    P hip{9.5, 22.5};       // near hind leg
    P fN{20.5, 30};         // near front paw
    P fF{22, 30};           // far front paw
    P bN{9.5, 30};          // near back paw
    P bF{11, 30};           // far back paw
    std::vector<P> tail{{7.5, 19.5}, {5, 17}, {3.8, 13.5}, {4.5, 10.5}};
    double tailR = 1.2;

    bool operator==(const Stand&) const = default;

    Pose pose() const;
    static Stand lerp(const Stand& a, const Stand& b, double t);
};

} // namespace px
