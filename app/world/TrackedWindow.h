#pragma once
#include "kit/core/Geometry.h"

#include <cstdint>

namespace px {

// One on-screen window of another application, in world coordinates.
struct TrackedWindow {
    std::uint32_t id = 0;
    Rect frame;
    std::int32_t pid = 0;

    friend bool operator==(const TrackedWindow&, const TrackedWindow&) = default;
};

} // namespace px
