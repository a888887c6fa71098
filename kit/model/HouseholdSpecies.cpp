/*
 * Keeps a set of species limited to the entries of `choices` and converts it to and from a
 * household. Both filling constructors and the toggle test each species before inserting it, so
 * the queries and the hash can rely on that limit.
 */
#include "kit/model/HouseholdSpecies.h"

#include <algorithm>
#include <functional>

namespace px {

bool HouseholdSpecies::isSelectable(Species s) {
    return std::find(choices.begin(), choices.end(), s) != choices.end();
}

HouseholdSpecies::HouseholdSpecies(const std::set<Species>& species) {
    for (Species s : species)
        if (isSelectable(s))
            species_.insert(s);
}

HouseholdSpecies::HouseholdSpecies(std::optional<Household> household) {
    if (!household) {
        *this = preset();
        return;
    }
    for (Species s : household::species(*household))
        if (isSelectable(s))
            species_.insert(s);
}

std::vector<Species> HouseholdSpecies::ordered() const {
    std::vector<Species> out;
    for (Species s : choices)
        if (contains(s))
            out.push_back(s);
    return out;
}

void HouseholdSpecies::toggle(Species s) {
    if (!isSelectable(s))
        return;
    // erase returns the number of removed members, so 0 means the species was absent and has to be
    // added.
    if (!species_.erase(s))
        species_.insert(s);
}

std::optional<HouseholdSpecies> HouseholdSpecies::toggledKeepingOne(Species s) const {
    HouseholdSpecies copy = *this;
    copy.toggle(s);
    // From {katze}, toggling katze gives nothing, while toggling hund gives both.
    if (copy.isEmpty())
        return std::nullopt;
    return copy;
}

bool HouseholdSpecies::isLast(Species s) const {
    return species_.size() == 1 && contains(s);
}

std::optional<Household> HouseholdSpecies::household() const {
    if (hasCats() && hasDogs())
        return Household::both;
    if (hasCats())
        return Household::cats;
    if (hasDogs())
        return Household::dogs;
    return std::nullopt;
}

std::string_view HouseholdSpecies::title(Species s) {
    switch (s) {
    case Species::katze:
        return "Katzen";
    case Species::hund:
        return "Hunde";
    default:
        return species::title(s);
    }
}

std::size_t hashValue(const HouseholdSpecies& h) {
    // A std::set iterates in sorted order, so equal sets hash alike however they were filled.
    std::size_t seed = h.species().size();
    for (Species s : h.species())
        seed = seed * 31 + std::hash<int>{}(static_cast<int>(s));
    return seed;
}

} // namespace px
