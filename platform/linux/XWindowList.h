#pragma once
#include "platform/WindowList.h"
#include "platform/linux/XWindowScan.h"

namespace px {

// The window list from the X server: the real stacking order of the root's children, each frame
// mapped to the client inside it, properties fetched in one pipelined batch.
class XWindowList final : public WindowList {
  public:
    // `fullEvery`: see XWindowScan.
    explicit XWindowList(XConnection& x, double fullEvery = 1.0);

    std::optional<WindowListing> list() override;
    std::optional<std::int32_t> frontmostPid() override;

    // The layer a window of these types sits on; normal and dialog windows are on layer 0.
    int layerOf(const XTopLevel& t);

  private:
    std::optional<std::int32_t> pidOf(xcb_window_t window);

    XConnection& x_;
    XWindowScan scan_;
};

} // namespace px
