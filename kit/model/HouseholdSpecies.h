#pragma once
#include "kit/model/CatProfile.h"
#include "kit/model/Household.h"

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace px {

// The set of species a household keeps. Only the selectable species ever get in, whatever
// the set is made from.
class HouseholdSpecies {
  public:
    static constexpr std::array<Species, 2> choices{Species::katze, Species::hund};
    static HouseholdSpecies preset() { return HouseholdSpecies(std::set<Species>{Species::katze}); }

    HouseholdSpecies() = default;
    explicit HouseholdSpecies(const std::set<Species>& species);
    // cats, dogs, both; no household at all gives the preset.
    explicit HouseholdSpecies(std::optional<Household> household);

    const std::set<Species>& species() const { return species_; }
    bool isEmpty() const { return species_.empty(); }
    bool contains(Species s) const { return species_.contains(s); }
    bool hasCats() const { return contains(Species::katze); }
    bool hasDogs() const { return contains(Species::hund); }
    // The members in the order of `choices`.
    std::vector<Species> ordered() const;

    // Flips a selectable species; others are ignored. The set may become empty.
    void toggle(Species s);
    // The toggled copy, or nothing when it would leave no species.
    std::optional<HouseholdSpecies> toggledKeepingOne(Species s) const;
    // True when `s` is the only member: its switch must not be turned off.
    bool isLast(Species s) const;
    std::optional<Household> household() const;

    // The chooser label: plural for the selectable species.
    static std::string_view title(Species s);

    bool operator==(const HouseholdSpecies&) const = default;

  private:
    static bool isSelectable(Species s);
    std::set<Species> species_;
};

std::size_t hashValue(const HouseholdSpecies& h);

} // namespace px

template <> struct std::hash<px::HouseholdSpecies> {
    std::size_t operator()(const px::HouseholdSpecies& h) const { return px::hashValue(h); }
};
