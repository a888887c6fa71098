#pragma once
#include "kit/core/Geometry.h"
#include "kit/core/Signal.h"

#include <optional>
#include <vector>

namespace px {

// One display in world coordinates.
struct Screen {
    Rect frame;
    // The frame less the panels that reserve space on its edges (the work area).
    Rect visibleFrame;
    // The highest refresh rate the display runs at, in frames per second.
    double maxRefreshRate = 60;
    // The height of a panel that the window manager draws along the bottom edge itself: the work
    // area leaves it out, yet no window of its own reserves that space, so there is no Dock to
    // stand on. 0 without one.
    double bottomPanel = 0;

    // Where things stand on this display away from a Dock: the frame's bottom, or the top of the
    // window manager's own panel along it.
    double ground() const { return frame.minY() + bottomPanel; }

    bool operator==(const Screen&) const = default;
};

// The displays, in the system's order: the first one is the primary display, whose bottom left
// is the world's origin.
class Screens {
  public:
    virtual ~Screens() = default;
    virtual const std::vector<Screen>& screens() = 0;
    // The display the user works on; nothing when there is no display at all.
    virtual std::optional<Screen> mainScreen() {
        auto& all = screens();
        if (all.empty())
            return std::nullopt;
        return all.front();
    }

    // Emitted on the main thread when a display was added, removed, moved or resized, or when
    // another workspace is shown: what lies on the desktop may have changed under the pets' feet.
    Signal<> changed;
};

} // namespace px
