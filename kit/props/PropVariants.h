#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace px {

// The props whose picture the user may choose.
enum class PropVariantKind { catBowl, dogBowl, fountain };

namespace propVariantKind {
inline constexpr std::array<PropVariantKind, 3> allCases{PropVariantKind::catBowl, PropVariantKind::dogBowl,
                                                         PropVariantKind::fountain};
std::string_view toString(PropVariantKind k);
std::optional<PropVariantKind> fromString(std::string_view s);
// "Katzennapf", "Hundenapf", "Trinkbrunnen".
std::string_view title(PropVariantKind k);
} // namespace propVariantKind

// One picture a prop may show: the id stored in the settings, the art name and its German title.
struct PropVariant {
    std::string id;
    std::string file;
    std::string title;
    bool operator==(const PropVariant&) const = default;
};

using PropVariantMap = std::map<PropVariantKind, std::vector<PropVariant>>;

// The catalogue of prop pictures: the shipped list ("variants.json" among the resources, or the
// list of our drawn pictures when the resources have none), each kind falling back to its
// built-in default, and the rule from a chosen id to the art to load.
namespace PropVariants {

const PropVariantMap& builtIn();
// The kind's shipped list, else its built-in list.
std::vector<PropVariant> all(PropVariantKind kind);
PropVariant defaultVariant(PropVariantKind kind);
// The variant with that id; the first one for no id or an unknown one.
PropVariant resolve(PropVariantKind kind, const std::optional<std::string>& id);
// The resolved variant's art name when its picture exists, else the first variant's.
std::string file(PropVariantKind kind, const std::optional<std::string>& id);
// A picture of that name exists: drawn by us, or as "<name>.png" in a "props" folder.
bool hasArt(std::string_view file);
// The lists of a variant file; none when the bytes are no JSON object.
std::optional<PropVariantMap> decode(std::string_view bytes);
// Drops the cached variant file; the next lookup reads it again.
void forget();

} // namespace PropVariants

} // namespace px
