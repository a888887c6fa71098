#pragma once
// A movement plan of one of seven kinds, planned from where the pet is, for the tests and
// benchmarks that keep pets busy on random windows.
#include "app/pet/Cat.h"

#include <optional>

namespace px::test {

inline constexpr int movePlanKinds = 7;

// 0 a tour, 1 a climb, 2 a hop onto another window, 3 a slide, 4 a leap to an underside,
// 5 zoomies, anything else a wander; none when that kind has no way from here.
inline std::optional<Plan> movePlan(Cat& c, int kind) {
    switch (kind) {
    case 0:
        return c.tourPlan();
    case 1:
        return c.climbPlan(std::nullopt);
    case 2:
        return c.jumpToPlatformPlan();
    case 3:
        return c.slideDownPlan();
    case 4:
        return c.grabPlan();
    case 5:
        return c.zoomies();
    default:
        return c.walkSomewhere();
    }
}

} // namespace px::test
