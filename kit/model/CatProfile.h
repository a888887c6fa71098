#pragma once
#include "kit/core/Error.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace px {

enum class CoatPattern { solid, tabby, tuxedo, calico, tortie, bicolor, van, colorpoint };

namespace coat {
inline constexpr std::array<CoatPattern, 8> allCases{
    CoatPattern::solid,  CoatPattern::tabby,   CoatPattern::tuxedo, CoatPattern::calico,
    CoatPattern::tortie, CoatPattern::bicolor, CoatPattern::van,    CoatPattern::colorpoint};
std::string_view toString(CoatPattern p);
std::optional<CoatPattern> fromString(std::string_view s);
// The German label of the pattern picker.
std::string_view displayName(CoatPattern p);
} // namespace coat

enum class Species { katze, hund, kaninchen, meerschweinchen, hamster, vogel, pferd, reptil, fisch, andere };

namespace species {
inline constexpr std::array<Species, 10> allCases{
    Species::katze, Species::hund,  Species::kaninchen, Species::meerschweinchen, Species::hamster,
    Species::vogel, Species::pferd, Species::reptil,    Species::fisch,           Species::andere};
std::string_view toString(Species s);
std::optional<Species> fromString(std::string_view s);
std::string_view title(Species s);
std::string_view emoji(Species s);
} // namespace species

struct CatAppearance {
    CoatPattern pattern = CoatPattern::solid;
    std::string base, secondary, accent, eyes, nose;
    bool operator==(const CatAppearance&) const = default;
};

struct Personality {
    double activity = 0.5, sleepiness = 0.5, curiosity = 0.5, shyness = 0.4, sociability = 0.5;
    bool operator==(const Personality&) const = default;
    static Personality balanced() { return {0.5, 0.5, 0.5, 0.4, 0.5}; }
};

struct CatProfile {
    std::string id;
    std::string name;
    bool enabled = true;
    CatAppearance appearance;
    Personality personality;
    // A free string, not a Species: a dog's profile says "dog".
    std::optional<std::string> species;
    // Key of a prepared sprite set; read only for dogs, as their breed art key.
    std::optional<std::string> sprite;

    bool operator==(const CatProfile&) const = default;

    bool isDog() const { return species && *species == "dog"; }

    // The built-in household of three cats.
    static const std::vector<CatProfile>& defaults();
    // A fresh cat whose name clashes with none of `existing`.
    static CatProfile makeNew(std::span<const CatProfile> existing);
};

// JSON forms. Reading fails as a whole when a required key is missing or mistyped.
nlohmann::json toJson(const CatAppearance& a);
nlohmann::json toJson(const Personality& p);
nlohmann::json toJson(const CatProfile& p);
Result<CatAppearance> appearanceFromJson(const nlohmann::json& j);
Result<Personality> personalityFromJson(const nlohmann::json& j);
Result<CatProfile> profileFromJson(const nlohmann::json& j);

std::size_t hashValue(const CatAppearance& a);
std::size_t hashValue(const Personality& p);
std::size_t hashValue(const CatProfile& p);

} // namespace px

template <> struct std::hash<px::CatAppearance> {
    std::size_t operator()(const px::CatAppearance& a) const { return px::hashValue(a); }
};
template <> struct std::hash<px::Personality> {
    std::size_t operator()(const px::Personality& p) const { return px::hashValue(p); }
};
template <> struct std::hash<px::CatProfile> {
    std::size_t operator()(const px::CatProfile& p) const { return px::hashValue(p); }
};
