#pragma once
#include "platform/WindowList.h"
#include "platform/linux/XWindowScan.h"

#include <memory>

namespace px {

// The window list from the X server: the real stacking order of the root's children, each frame
// mapped to the client inside it, properties fetched in one pipelined batch.
class XWindowList final : public WindowList {
  public:
    // `fullEvery`: see XWindowScan.
    explicit XWindowList(XConnection& x, double fullEvery = 1.0);
    // Lists through a listing shared with the program's other readers of the desktop.
    XWindowList(XConnection& x, XWindowScan& shared);

    std::optional<WindowListing> list() override;
    std::optional<std::int32_t> frontmostPid() override;

    // The layer a window of these types sits on; normal and dialog windows are on layer 0.
    int layerOf(const XTopLevel& t);

  private:
    XWindowList(XConnection& x, std::unique_ptr<XWindowScan> own, XWindowScan* shared = nullptr);
    std::optional<std::int32_t> pidOf(xcb_window_t window);

    XConnection& x_;
    std::unique_ptr<XWindowScan> own_;
    XWindowScan& scan_;
};

} // namespace px
