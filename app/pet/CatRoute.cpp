// The route planner: one leg of travel toward a spot on other ground.
#include "app/pet/Cat.h"

namespace px {

std::optional<Plan> Cat::route(double, double, const Support&, const Plan&, const Step&) {
    return std::nullopt;
}

std::optional<Plan> Cat::routeUp(double, double, const Support&, const Step&) {
    return std::nullopt;
}

} // namespace px
