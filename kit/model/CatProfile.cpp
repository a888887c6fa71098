/*
 * Creates pet profiles, turns them into JSON and back, and hashes them. Two tables tie the enums
 * to their stored names. The toJson() and FromJson functions form pairs that must agree on every
 * key; reading checks each part in turn, hands appearance and personality to their own readers,
 * and returns the first error instead of a partly filled profile. The hash functions nest the same
 * way, folding field after field into one value.
 */
#include "kit/model/CatProfile.h"

#include "kit/core/Random.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

namespace px {

using nlohmann::json;

namespace {
// toString() uses the enum value as an index, so the rows must follow the order of the CoatPattern
// values, counted from 0. toJson() writes these names: renaming one makes appearanceFromJson()
// refuse profiles saved under the old name.
constexpr std::array<std::pair<CoatPattern, std::string_view>, 8> patternNames{{
    {CoatPattern::solid, "solid"},
    {CoatPattern::tabby, "tabby"},
    {CoatPattern::tuxedo, "tuxedo"},
    {CoatPattern::calico, "calico"},
    {CoatPattern::tortie, "tortie"},
    {CoatPattern::bicolor, "bicolor"},
    {CoatPattern::van, "van"},
    {CoatPattern::colorpoint, "colorpoint"},
}};

struct SpeciesRow {
    Species s;
    std::string_view raw, title, emoji;
};
// row() indexes this table by the enum value, so the order must match Species here too. `raw` is
// the text fromString() looks for, while `title` is for display; they differ for `andere`. An
// emoji does not identify a species: hamster and guinea pig share one.
constexpr std::array<SpeciesRow, 10> speciesRows{{
    {Species::katze, "katze", "Katze", "\U0001F431"},
    {Species::hund, "hund", "Hund", "\U0001F436"},
    {Species::kaninchen, "kaninchen", "Kaninchen", "\U0001F430"},
    {Species::meerschweinchen, "meerschweinchen", "Meerschweinchen", "\U0001F439"},
    {Species::hamster, "hamster", "Hamster", "\U0001F439"},
    {Species::vogel, "vogel", "Vogel", "\U0001F426"},
    {Species::pferd, "pferd", "Pferd", "\U0001F434"},
    {Species::reptil, "reptil", "Reptil", "\U0001F98E"},
    {Species::fisch, "fisch", "Fisch", "\U0001F41F"},
    {Species::andere, "andere", "Anderes Tier", "\U0001F43E"},
}};

const SpeciesRow& row(Species s) {
    return speciesRows[static_cast<std::size_t>(s)];
}

// The shifted copies of the seed make the result depend on order, so the same values in swapped
// fields normally hash differently.
void combine(std::size_t& seed, std::size_t h) {
    seed ^= h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}
// +0 and -0 are equal, so they must hash alike.
std::size_t hashDouble(double d) {
    return std::hash<double>{}(d == 0 ? 0.0 : d);
}
// Presence is mixed in before the text, so a missing string and an empty one are fed in
// differently: one round for the first, two for the second.
void combineOpt(std::size_t& seed, const std::optional<std::string>& s) {
    combine(seed, s.has_value());
    if (s)
        combine(seed, std::hash<std::string>{}(*s));
}

// Every decoding failure carries code 1; only the text tells which part failed. A missing name
// gives "Ungültiges Profil: name".
Error decodeError(const std::string& what) {
    return Error{"CatProfile", 1, "Ungültiges Profil: " + what};
}

// A missing key and a value of the wrong type give the same error, named after the key. The type
// is checked before get(), which would throw on a mismatch.
Result<std::string> requireString(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        return std::unexpected(decodeError(key));
    return it->get<std::string>();
}
// Integers count as numbers too, so a stored 1 reads as 1.0, but the text "1" is refused.
Result<double> requireNumber(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number())
        return std::unexpected(decodeError(key));
    return it->get<double>();
}
// Has three outcomes: a missing key or null succeeds with no value, a string succeeds with its
// text, and any other type is an error. Callers must therefore test the Result first and the
// optional inside it second.
Result<std::optional<std::string>> optionalString(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return std::optional<std::string>{};
    if (!it->is_string())
        return std::unexpected(decodeError(key));
    return std::optional<std::string>(it->get<std::string>());
}
} // namespace

namespace coat {
std::string_view toString(CoatPattern p) {
    return patternNames[static_cast<std::size_t>(p)].second;
}
// The match is exact, including case: "tabby" is found, "Tabby" is not.
std::optional<CoatPattern> fromString(std::string_view s) {
    for (auto& [p, name] : patternNames)
        if (name == s)
            return p;
    return std::nullopt;
}
std::string_view displayName(CoatPattern p) {
    // Without a default label, a compiler that checks switches over enums can point out a pattern
    // that has no display name yet.
    switch (p) {
    case CoatPattern::solid:
        return "Einfarbig";
    case CoatPattern::tabby:
        return "Getigert (Tabby)";
    case CoatPattern::tuxedo:
        return "Smoking (Tuxedo)";
    case CoatPattern::calico:
        return "Glückskatze (Calico)";
    case CoatPattern::tortie:
        return "Schildpatt";
    case CoatPattern::bicolor:
        return "Zweifarbig";
    case CoatPattern::van:
        return "Weiß mit Flecken (Van)";
    case CoatPattern::colorpoint:
        return "Point (Siam)";
    }
    // Reached only by a value that matches none of the cases.
    return "";
}
} // namespace coat

namespace species {
std::string_view toString(Species s) {
    return row(s).raw;
}
std::optional<Species> fromString(std::string_view s) {
    for (auto& r : speciesRows)
        if (r.raw == s)
            return r.s;
    return std::nullopt;
}
std::string_view title(Species s) {
    return row(s).title;
}
std::string_view emoji(Species s) {
    return row(s).emoji;
}
} // namespace species

// Built once and shared by reference, so a caller that wants to change a cat needs its own copy.
// The ids are fixed text, unlike the random ones from makeNew(), and the two trailing optionals
// start without a value.
const std::vector<CatProfile>& CatProfile::defaults() {
    static const std::vector<CatProfile> cats{
        {"nelo",
         "Nelo",
         true,
         {CoatPattern::van, "#C9824A", "#F6F2EA", "#5E5249", "#B9B04A", "#E8A0AC"},
         {0.6, 0.6, 0.75, 0.3, 0.6},
         std::nullopt,
         std::nullopt},
        {"trixa",
         "Trixa",
         true,
         {CoatPattern::calico, "#B86F36", "#F1ECE3", "#2A2320", "#C9A43A", "#7A5048"},
         {0.4, 0.75, 0.45, 0.55, 0.5},
         std::nullopt,
         std::nullopt},
        {"wumbi",
         "Wumbi",
         true,
         {CoatPattern::van, "#D59A5E", "#FAF6EF", "#4A3B32", "#A9A548", "#EFA3B0"},
         {0.9, 0.3, 0.9, 0.2, 0.75},
         std::nullopt,
         std::nullopt},
    };
    return cats;
}

CatProfile CatProfile::makeNew(std::span<const CatProfile> existing) {
    // Counting starts one past the number of profiles and only goes up. With three cats, one of
    // them called "Katze 4", the first try clashes and the new cat becomes "Katze 5". A lower
    // number that is free is not reused.
    std::size_t n = existing.size() + 1;
    std::string name;
    for (;;) {
        name = "Katze " + std::to_string(n);
        bool clash = std::any_of(existing.begin(), existing.end(),
                                 [&](const CatProfile& p) { return p.name == name; });
        if (!clash)
            break;
        ++n;
    }

    // These eight characters are the group before the first dash. The fixed version and variant
    // bits lie further back, so all 32 bits here are random.
    std::string id = Random::shared().uuid().substr(0, 8);
    // uuid() writes upper-case digits, while the id uses lower case, as in "cat-1a2b3c4d".
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return char(std::tolower(c)); });

    static const std::array<CatAppearance, 5> looks{{
        {CoatPattern::solid, "#3B3A40", "#F2EEE6", "#222126", "#E3B843", "#5A4A50"},
        {CoatPattern::tabby, "#D98B3A", "#F6E9D2", "#A65A1E", "#C9A227", "#E88A98"},
        {CoatPattern::bicolor, "#6E6A73", "#F5F2EC", "#4B4851", "#7FB2D9", "#E58FA0"},
        {CoatPattern::colorpoint, "#5B4336", "#EFE3CF", "#3E2C22", "#5EA6E0", "#6A4B44"},
        {CoatPattern::tortie, "#C9742E", "#F1E6D6", "#2E2623", "#D8A83A", "#3A2B2A"},
    }};
    // integer() includes both ends, so 0 to 4 covers the five looks. Adding or removing a look
    // means changing the upper bound as well.
    const auto& look = looks[std::size_t(Random::shared().integer(0, 4))];

    return CatProfile{"cat-" + id, name, true, look, Personality::balanced(), std::nullopt, std::nullopt};
}

json toJson(const CatAppearance& a) {
    // The pattern is stored by name and not by number, so reordering the enum together with its
    // table leaves saved profiles readable.
    return json{{"pattern", std::string(coat::toString(a.pattern))},
                {"base", a.base},
                {"secondary", a.secondary},
                {"accent", a.accent},
                {"eyes", a.eyes},
                {"nose", a.nose}};
}

json toJson(const Personality& p) {
    return json{{"activity", p.activity},
                {"sleepiness", p.sleepiness},
                {"curiosity", p.curiosity},
                {"shyness", p.shyness},
                {"sociability", p.sociability}};
}

json toJson(const CatProfile& p) {
    json j{{"id", p.id},
           {"name", p.name},
           {"enabled", p.enabled},
           {"appearance", toJson(p.appearance)},
           {"personality", toJson(p.personality)}};
    // A missing value leaves its key out instead of writing null; optionalString() reads either
    // form as no value.
    if (p.species)
        j["species"] = *p.species;
    if (p.sprite)
        j["sprite"] = *p.sprite;
    return j;
}

Result<CatAppearance> appearanceFromJson(const json& j) {
    if (!j.is_object())
        return std::unexpected(decodeError("appearance"));
    auto pattern = requireString(j, "pattern");
    if (!pattern)
        return std::unexpected(pattern.error());
    auto p = coat::fromString(*pattern);
    // An unknown pattern name fails the whole appearance; no pattern is put in its place.
    if (!p)
        return std::unexpected(decodeError("pattern"));
    CatAppearance a;
    a.pattern = *p;
    // Pairs each key with the address of the member it fills, so one loop handles all five
    // colours. They must be strings, but their text is not examined here.
    const std::pair<const char*, std::string*> colours[] = {{"base", &a.base},
                                                            {"secondary", &a.secondary},
                                                            {"accent", &a.accent},
                                                            {"eyes", &a.eyes},
                                                            {"nose", &a.nose}};
    for (auto [key, field] : colours) {
        auto v = requireString(j, key);
        if (!v)
            return std::unexpected(v.error());
        *field = *v;
    }
    return a;
}

Result<Personality> personalityFromJson(const json& j) {
    if (!j.is_object())
        return std::unexpected(decodeError("personality"));
    // Starts from the type's own defaults, because the loop below leaves a trait untouched when
    // its number is not finite. A trait that is missing or not a number is still an error.
    Personality p;
    const std::pair<const char*, double*> traits[] = {{"activity", &p.activity},
                                                      {"sleepiness", &p.sleepiness},
                                                      {"curiosity", &p.curiosity},
                                                      {"shyness", &p.shyness},
                                                      {"sociability", &p.sociability}};
    for (auto [key, field] : traits) {
        auto v = requireNumber(j, key);
        if (!v)
            return std::unexpected(v.error());
        // A number too large for a double (1e999) arrives as infinity. JSON has no form for it, so
        // keeping it would make every later save of the profile fail: the trait keeps its default.
        if (std::isfinite(*v))
            *field = *v;
    }
    return p;
}

// Only `species` and `sprite` may be missing. The first failure decides the error: with both
// `name` and `enabled` missing, it names `name`. A failure inside a nested part names the inner
// key, such as "eyes". Keys not known here are ignored, so they are gone once the profile is
// written again.
Result<CatProfile> profileFromJson(const json& j) {
    if (!j.is_object())
        return std::unexpected(decodeError("profile"));
    CatProfile p;
    auto id = requireString(j, "id");
    if (!id)
        return std::unexpected(id.error());
    auto name = requireString(j, "name");
    if (!name)
        return std::unexpected(name.error());
    auto en = j.find("enabled");
    // Only true and false are accepted; 1 or "true" is an error.
    if (en == j.end() || !en->is_boolean())
        return std::unexpected(decodeError("enabled"));
    auto ap = j.find("appearance");
    // A missing key must be caught before the iterator is dereferenced; the nested reader then
    // checks that the value is an object.
    if (ap == j.end())
        return std::unexpected(decodeError("appearance"));
    auto appearance = appearanceFromJson(*ap);
    if (!appearance)
        return std::unexpected(appearance.error());
    auto pe = j.find("personality");
    if (pe == j.end())
        return std::unexpected(decodeError("personality"));
    auto personality = personalityFromJson(*pe);
    if (!personality)
        return std::unexpected(personality.error());
    // The species stays plain text and is not looked up in the species table, so a name this code
    // does not know survives loading and saving.
    auto sp = optionalString(j, "species");
    if (!sp)
        return std::unexpected(sp.error());
    auto sprite = optionalString(j, "sprite");
    if (!sprite)
        return std::unexpected(sprite.error());
    // Every Result has been tested by now, so each dereference is valid. For `sp` and `sprite` it
    // yields an optional, which may still be empty.
    p.id = *id;
    p.name = *name;
    p.enabled = en->get<bool>();
    p.appearance = *appearance;
    p.personality = *personality;
    p.species = *sp;
    p.sprite = *sprite;
    return p;
}

std::size_t hashValue(const CatAppearance& a) {
    std::size_t h = 0;
    std::hash<std::string> hs;
    // Hashes the pattern's name, so the value must be one that has a row in the table.
    combine(h, hs(std::string(coat::toString(a.pattern))));
    for (auto* s : {&a.base, &a.secondary, &a.accent, &a.eyes, &a.nose})
        combine(h, hs(*s));
    return h;
}

std::size_t hashValue(const Personality& p) {
    std::size_t h = 0;
    // hashDouble() gives 0.0 and -0.0 the same hash, as equal personalities must not hash apart.
    for (double d : {p.activity, p.sleepiness, p.curiosity, p.shyness, p.sociability})
        combine(h, hashDouble(d));
    return h;
}

// Each nested part is reduced to one hash before it is mixed in. Profiles that compare equal must
// hash alike, so a field that equality ignores must not be added here. std::hash promises the same
// result only within one run, so the value is not fit for storing.
std::size_t hashValue(const CatProfile& p) {
    std::size_t h = 0;
    std::hash<std::string> hs;
    combine(h, hs(p.id));
    combine(h, hs(p.name));
    combine(h, p.enabled);
    combine(h, hashValue(p.appearance));
    combine(h, hashValue(p.personality));
    combineOpt(h, p.species);
    combineOpt(h, p.sprite);
    return h;
}

} // namespace px
