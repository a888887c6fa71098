#pragma once
#include "kit/core/Geometry.h"

#include <cstdint>
#include <vector>

namespace px {

// The walkable top of a window: its height and the usable stretches, left to right.
struct Platform {
    std::uint32_t windowID = 0;
    double y = 0;
    std::vector<XRange> segments;

    friend bool operator==(const Platform&, const Platform&) = default;
};

} // namespace px
