#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace px {

// The toys on the desktop.
enum class ToyKind { box, yarn, cup, ball };

namespace toyKind {

inline constexpr std::array<ToyKind, 4> allCases{ToyKind::box, ToyKind::yarn, ToyKind::cup, ToyKind::ball};

// The persisted form: the keys of the saved positions and of the context menu items.
inline std::string_view toString(ToyKind k) {
    switch (k) {
    case ToyKind::box:
        return "box";
    case ToyKind::yarn:
        return "yarn";
    case ToyKind::cup:
        return "cup";
    case ToyKind::ball:
        return "ball";
    }
    return "box";
}

inline std::optional<ToyKind> fromString(std::string_view s) {
    for (ToyKind k : allCases)
        if (toString(k) == s)
            return k;
    return std::nullopt;
}

} // namespace toyKind

} // namespace px
