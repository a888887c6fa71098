// Leaping up to undersides and what a hanging pet does there.
#include "app/pet/Cat.h"

namespace px {

std::vector<Cat::GrabOption> Cat::grabOptions(double) {
    return {};
}

std::optional<Plan> Cat::grabPlan() {
    return std::nullopt;
}

std::optional<Plan> Cat::hangUpSteps() {
    return std::nullopt;
}

std::optional<Plan> Cat::leapFromHangPlan() {
    return std::nullopt;
}

Plan Cat::hangPlan() {
    return {step::LetGo{}};
}

} // namespace px
