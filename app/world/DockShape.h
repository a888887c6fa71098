#pragma once
#include "kit/core/Geometry.h"
#include "platform/DockInfo.h"
#include "platform/Screens.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

// The Dock as a solid block standing on one screen edge. It is measured at most every 2 seconds;
// in between the last result is reused.
class DockShape {
  public:
    using Edge = DockEdge;

    struct Block {
        // in world coordinates; spans the full thickness from the screen edge inwards
        Rect rect;
        Edge edge = Edge::bottom;
        // the frame of the screen the Dock belongs to
        Rect screenFrame;

        friend bool operator==(const Block&, const Block&) = default;
    };

    static constexpr double interval = 2.0;

    // Measures when `interval` has passed since the last measurement (or none was made) and
    // returns the current block. `override` is the value of "PX_DOCK" when set: it replaces the
    // measurement.
    const std::optional<Block>& update(double now, const std::vector<Screen>& screens, DockInfo& info,
                                       const std::optional<std::string>& override);

    // The block an override such as "left:300" or "right:5000:50" describes on the first screen.
    static std::optional<Block> fromOverride(std::string_view value, const std::vector<Screen>& screens);
    // The block of a dock the system shows: its rectangle on the screen it overlaps most, never
    // longer than that screen.
    static std::optional<Block> fromPlacement(const DockPlacement& placement,
                                              const std::vector<Screen>& screens);

    // Media-clock seconds of the last measurement; absent before the first.
    std::optional<double> lastCheck;
    std::optional<Block> cached;
};

} // namespace px
