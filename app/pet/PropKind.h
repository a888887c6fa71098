#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace px {

// The props a pet uses: the cat bowl, the dog bowl, the fountain and the litter box. The raw
// value is the case name.
enum class PropKind { bowl, dogBowl, fountain, litter };

namespace propKind {
inline constexpr std::array<PropKind, 4> allCases{PropKind::bowl, PropKind::dogBowl, PropKind::fountain,
                                                  PropKind::litter};
inline constexpr bool isBowl(PropKind k) {
    return k == PropKind::bowl || k == PropKind::dogBowl;
}
inline std::string_view toString(PropKind k) {
    switch (k) {
    case PropKind::bowl:
        return "bowl";
    case PropKind::dogBowl:
        return "dogBowl";
    case PropKind::fountain:
        return "fountain";
    case PropKind::litter:
        return "litter";
    }
    return "bowl";
}
inline std::optional<PropKind> fromString(std::string_view s) {
    for (auto k : {PropKind::bowl, PropKind::dogBowl, PropKind::fountain, PropKind::litter})
        if (toString(k) == s)
            return k;
    return std::nullopt;
}
} // namespace propKind

} // namespace px
