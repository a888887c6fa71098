#pragma once
#include <optional>

namespace px {

// What a walking or running pet's tail shows. The integer raw values are the persisted form.
enum class TailMood { none = 0, up = 1, swish = 2, puffed = 3 };

namespace tailMood {
// Absent for any raw value other than 0...3.
inline std::optional<TailMood> fromRaw(int raw) {
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<TailMood>(raw);
}
inline int toRaw(TailMood m) {
    return static_cast<int>(m);
}
} // namespace tailMood

} // namespace px
