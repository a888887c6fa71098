#pragma once
#include "kit/model/CatProfile.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace px {

class HouseholdSpecies;

// Which kinds of animals a household keeps. Stored as its raw value; the web service spells
// the same three choices in German (`serverValue`).
enum class Household { cats, dogs, both };

namespace household {
inline constexpr std::array<Household, 3> allCases{Household::cats, Household::dogs, Household::both};

std::string_view toString(Household h);
std::optional<Household> fromString(std::string_view s);

// "katzen", "hunde", "beides"; reading is exact and case-sensitive.
std::string_view serverValue(Household h);
std::optional<Household> fromServer(std::string_view s);

std::string_view title(Household h);
bool hasCats(Household h);
bool hasDogs(Household h);
std::vector<Species> species(Household h);
// The household's species as a selectable set (include HouseholdSpecies.h to use it).
HouseholdSpecies kinds(Household h);
} // namespace household

} // namespace px
