#pragma once
#include "platform/DockInfo.h"
#include "platform/linux/XWindowScan.h"

#include <memory>

#include <array>
#include <cstdint>
#include <optional>

namespace px {

// The edge a dock window stands on, from the space it reserves (left, right, top, bottom): the first
// of bottom, left and right that reserves more than 8 pixels. Nothing for a thin panel or a bar
// on the top edge (a menu bar, not a dock).
std::optional<DockEdge> dockEdgeOf(const std::array<std::uint32_t, 4>& strut);

// The dock on X11: the largest shown window of type dock that reserves space (a strut) on the
// bottom, left or right edge; its own geometry is the dock. Without such a window there is no
// dock, as on a desktop whose dock is hidden.
class XDockInfo final : public DockInfo {
  public:
    explicit XDockInfo(XConnection& x);
    // Looks through a listing shared with the program's other readers of the desktop.
    XDockInfo(XConnection& x, XWindowScan& shared);
    std::optional<DockPlacement> placement() override;

  private:
    XConnection& x_;
    std::unique_ptr<XWindowScan> own_;
    XWindowScan& scan_;
};

} // namespace px
