#pragma once
#include "kit/core/Geometry.h"
#include "kit/sprites/PixelImage.h"

#include <functional>
#include <memory>

namespace px {

// The cursor a click capture shows over every screen (its hint is an overlay of its owner's).
struct CaptureLook {
    enum class Cursor { image, crosshair, invisible };
    Cursor cursor = Cursor::crosshair;
    // For Cursor::image: the picture and its hot spot (pixels from the top left).
    PixelImagePtr cursorImage;
    int hotX = 0, hotY = 0;
};

struct CaptureEvent {
    enum class Kind { leftDown, rightDown, moved, escape, returnKey, otherKey };
    Kind kind = Kind::moved;
    // The pointer in world coordinates (for the mouse events).
    Point location;
};

// An open capture: while it exists the pointer and the keys belong to it. Destroying it gives
// them back and takes its windows away.
class CaptureSurface {
  public:
    virtual ~CaptureSurface() = default;
};

// Lays a capture over every screen. Events arrive on the main thread.
class CaptureScreens {
  public:
    virtual ~CaptureScreens() = default;
    // None when the pointer cannot be taken (another program holds it); no events then.
    virtual std::unique_ptr<CaptureSurface> open(const CaptureLook& look,
                                                 std::function<void(const CaptureEvent&)> events) = 0;
};

} // namespace px
