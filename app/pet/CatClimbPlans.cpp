// Moves between the floor and window tops: climbing a side, hopping, jumping down, sliding down
// and coming out from behind windows in front.
#include "app/pet/Cat.h"

namespace px {

std::optional<Plan> Cat::climbPlan(std::optional<std::uint32_t>) {
    return std::nullopt;
}

std::vector<Plan> Cat::hopWays() {
    return {};
}

std::optional<Plan> Cat::jumpToPlatformPlan() {
    return std::nullopt;
}

std::optional<Plan> Cat::jumpDownPlan() {
    return std::nullopt;
}

std::optional<Plan> Cat::slideDownPlan() {
    return std::nullopt;
}

std::optional<Plan> Cat::comeOutPlan() {
    return std::nullopt;
}

} // namespace px
