// Walks on the pet's own ground, zoomies and tours to other window tops.
#include "app/pet/Cat.h"

namespace px {

bool Cat::avoids(double x) const {
    return false;
}

std::optional<Plan> Cat::tourPlan() {
    return std::nullopt;
}

std::optional<Plan> Cat::tourLeg(std::uint32_t, double, int) {
    return std::nullopt;
}

std::optional<Plan> Cat::walkSomewhere() {
    return std::nullopt;
}

Plan Cat::walkAwayPlan(double) {
    return {};
}

std::optional<Plan> Cat::zoomies() {
    return std::nullopt;
}

} // namespace px
