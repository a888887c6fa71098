#pragma once
#include "kit/core/Geometry.h"
#include "platform/OverlayWindow.h"

#include <cstdint>
#include <memory>

namespace px {

// Makes the overlay windows of the process and sends their changes to the window system.
class OverlayHost {
  public:
    virtual ~OverlayHost() = default;

    // A new overlay of the given frame and level, hidden and ignoring the mouse.
    virtual std::unique_ptr<OverlayWindow> create(const Rect& frame, int level) = 0;
    // End of a frame: lets every shown overlay draw, then sends what changed (moves, pictures,
    // shapes, stacking) in one go. Nothing is sent for what did not change.
    virtual void flush() = 0;
    // The pointer in world coordinates.
    virtual Point mouseLocation() = 0;

    // Our own windows that are no overlays (menus, panels) take part in the level order: overlays
    // of a lower level stay below such a window, those of a higher level above it. `windowId` is
    // the window system's id; a window is kept while it is shown and forgotten before it goes.
    virtual void keepOwnWindow(std::uint32_t windowId, int level) = 0;
    virtual void forgetOwnWindow(std::uint32_t windowId) = 0;
};

} // namespace px
