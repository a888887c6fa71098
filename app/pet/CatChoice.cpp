// Activities a pet can be made to take for tests and debugging ("PX_FORCE").
#include "app/pet/Cat.h"

#include "app/shell/AppSettings.h"

namespace px {

std::optional<Plan> Cat::forcedActivity() {
    const std::string& word = ctx_.environment.force;
    if (word.empty() || isDog || !ctx_.settings->allowClimbing)
        return std::nullopt;
    bool onTop = support.kind == Support::Kind::platform;
    if (word == "tour")
        return tourPlan();
    if (word == "hang")
        return grabPlan();
    if (word == "climb")
        return climbPlan(std::nullopt);
    if (word == "jump" || (word == "hop" && onTop))
        return jumpToPlatformPlan();
    if (word == "slide") {
        // A slide starts on a top: get up onto one first.
        if (onTop)
            return slideDownPlan();
        if (auto up = climbPlan(std::nullopt))
            return up;
        return jumpToPlatformPlan();
    }
    return std::nullopt;
}

} // namespace px
