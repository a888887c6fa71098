#pragma once
#include "platform/DockInfo.h"
#include "platform/linux/XWindowScan.h"

namespace px {

// The dock on X11: the largest shown window of type dock that reserves space (a strut) on the
// bottom, left or right edge; its own geometry is the dock. A panel on the top edge is a menu bar,
// not a dock. Without such a window there is no dock, as on a desktop whose dock is hidden.
class XDockInfo final : public DockInfo {
  public:
    explicit XDockInfo(XConnection& x);
    std::optional<DockPlacement> placement() override;

  private:
    XConnection& x_;
    XWindowScan scan_;
};

} // namespace px
