#pragma once
#include "kit/core/Geometry.h"
#include "kit/sprites/PixelImage.h"

#include <cstdint>
#include <optional>

namespace px {

// Pictures of what the screens show, for the test runs' shots: taken from the window system, so
// they show the pets and windows exactly as the user sees them.
class ScreenGrab {
  public:
    virtual ~ScreenGrab() = default;
    // The pixels inside `area` (world coordinates, one pixel a point), opaque; what lies off every
    // screen is left clear. None when the screens cannot be read.
    virtual PixelImagePtr grab(const Rect& area) = 0;
    // Where a window of the program's own toolkit (by its native id) is shown now, in world
    // coordinates; none when it is not on screen.
    virtual std::optional<Rect> windowFrame(std::uint64_t nativeId) = 0;
};

} // namespace px
