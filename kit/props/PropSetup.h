#pragma once
#include "kit/model/CatProfile.h"

#include <vector>

namespace px {

// Which props a household gets from its pets: cats a cat bowl and a litter box, dogs a dog bowl
// and the ball, everybody a fountain. A household without pets is set up like one of cats.
struct PropSetup {
    bool catBowl = false;
    bool dogBowl = false;
    bool fountain = true;
    bool litter = false;
    bool ball = false;

    static PropSetup forHousehold(bool hasCats, bool hasDogs);
    // A profile without a species counts as a cat.
    static PropSetup forProfiles(const std::vector<CatProfile>& profiles);

    bool operator==(const PropSetup&) const = default;
};

} // namespace px
