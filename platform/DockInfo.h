#pragma once
#include "kit/core/Geometry.h"

#include <optional>
#include <string>
#include <string_view>

namespace px {

// The screen edge a dock stands on.
enum class DockEdge { bottom, left, right };

namespace dockEdge {
std::string toString(DockEdge e);
std::optional<DockEdge> fromString(std::string_view s);
} // namespace dockEdge

// Where the system's dock is shown: its edge and its rectangle in world coordinates.
struct DockPlacement {
    DockEdge edge = DockEdge::bottom;
    Rect rect;
    bool operator==(const DockPlacement&) const = default;
};

class DockInfo {
  public:
    virtual ~DockInfo() = default;
    // The dock as it is shown now; nothing when there is none or it is hidden.
    virtual std::optional<DockPlacement> placement() = 0;
};

} // namespace px
