#pragma once
#include "platform/BannerWatch.h"
#include "platform/linux/XWindowScan.h"

namespace px {

// Notification banners on X11: the shown windows whose type is _NET_WM_WINDOW_TYPE_NOTIFICATION.
// Notification daemons show their banners as override-redirect windows that no window manager
// lists, so the root's children are walked, not the client list. A steady desktop costs two
// round trips a look (the windows' properties are read once and kept until they change).
class XBannerWatch final : public BannerWatch {
  public:
    explicit XBannerWatch(XConnection& x);
    std::optional<int> count() override;

  private:
    XWindowScan scan_;
    xcb_atom_t notification_;
};

} // namespace px
