/*
 * Maps a household choice to its stored word, its service word, its label and its species. The
 * three texts come from one constant table, which the readers search in the other direction. The
 * species list is built separately and feeds the selectable set.
 */
#include "kit/model/Household.h"

#include "kit/model/HouseholdSpecies.h"

namespace px::household {

namespace {
struct Row {
    Household h;
    std::string_view raw, server, title;
};
// Rows must stand in the order of the enumerators, because row() uses the enum value as index:
// Household::both is 2 and reads the third row.
constexpr std::array<Row, 3> rows{{
    {Household::cats, "cats", "katzen", "Katzen"},
    {Household::dogs, "dogs", "hunde", "Hunde"},
    {Household::both, "both", "beides", "Katzen und Hunde"},
}};
const Row& row(Household h) {
    return rows[static_cast<std::size_t>(h)];
}
} // namespace

std::string_view toString(Household h) {
    return row(h).raw;
}

std::optional<Household> fromString(std::string_view s) {
    for (const auto& r : rows)
        if (r.raw == s)
            return r.h;
    return std::nullopt;
}

std::string_view serverValue(Household h) {
    return row(h).server;
}

std::optional<Household> fromServer(std::string_view s) {
    for (const auto& r : rows)
        if (r.server == s)
            return r.h;
    return std::nullopt;
}

std::string_view title(Household h) {
    return row(h).title;
}
bool hasCats(Household h) {
    return h != Household::dogs;
}
bool hasDogs(Household h) {
    return h != Household::cats;
}

std::vector<Species> species(Household h) {
    switch (h) {
    case Household::cats:
        return {Species::katze};
    case Household::dogs:
        return {Species::hund};
    case Household::both:
        return {Species::katze, Species::hund};
    }
    return {};
}

HouseholdSpecies kinds(Household h) {
    // The list is kept in a variable so that both iterators come from the same vector; two calls
    // would give two.
    auto list = species(h);
    return HouseholdSpecies(std::set<Species>(list.begin(), list.end()));
}

} // namespace px::household
