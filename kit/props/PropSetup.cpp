/*
 * Derives the set of props from the species in a household, with the profile list first reduced to
 * two flags.
 */
#include "kit/props/PropSetup.h"

#include <algorithm>

namespace px {

PropSetup PropSetup::forHousehold(bool hasCats, bool hasDogs) {
    PropSetup s;
    // Only a household of dogs alone goes without these two; with neither flag set they are still
    // given.
    s.catBowl = s.litter = hasCats || !hasDogs;
    s.dogBowl = s.ball = hasDogs;
    s.fountain = true;
    return s;
}

PropSetup PropSetup::forProfiles(const std::vector<CatProfile>& profiles) {
    bool hasDogs =
        std::any_of(profiles.begin(), profiles.end(), [](const CatProfile& p) { return p.isDog(); });
    bool hasCats =
        !std::all_of(profiles.begin(), profiles.end(), [](const CatProfile& p) { return p.isDog(); });
    return forHousehold(hasCats || profiles.empty(), hasDogs);
}

} // namespace px
