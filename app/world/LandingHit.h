#pragma once
#include "app/world/Support.h"

namespace px {

// Where a falling body comes to rest: the height and what it stands on there (a window top or
// the floor).
struct LandingHit {
    double y = 0;
    Support support;

    friend bool operator==(const LandingHit&, const LandingHit&) = default;
};

} // namespace px
