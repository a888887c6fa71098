#pragma once
#include "platform/BannerWatch.h"
#include "platform/linux/XWindowScan.h"

#include <memory>

namespace px {

// Notification banners on X11: the shown windows whose type is _NET_WM_WINDOW_TYPE_NOTIFICATION.
// Notification daemons show their banners as override-redirect windows that no window manager
// lists, so the root's children are walked, not the client list. A steady desktop costs two
// round trips a look (the windows' properties are read once and kept until they change).
class XBannerWatch final : public BannerWatch {
  public:
    explicit XBannerWatch(XConnection& x);
    // Looks through a listing shared with the program's other readers of the desktop.
    XBannerWatch(XConnection& x, XWindowScan& shared);
    std::optional<int> count() override;

  private:
    std::unique_ptr<XWindowScan> own_;
    XWindowScan& scan_;
    xcb_atom_t notification_;
};

} // namespace px
