#pragma once
#include "kit/core/Signal.h"
#include "platform/Screens.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XReply.h"

#include <xcb/randr.h>

#include <optional>
#include <vector>

namespace px {

// The displays from RandR's monitors, the primary first, each with the part of the desktop's work
// area (_NET_WORKAREA of the current desktop) that lies on it. Where the work area stops higher
// above a monitor's bottom than the clients' struts reach, the window manager draws a panel there
// itself: that gap is the screen's bottomPanel. Read once and again only after the
// display layout (XConnection::layoutChanged()) or the work area changed (events come through
// XConnection::dispatch()). `changed` follows the layout and the current workspace.
class XScreens final : public Screens {
  public:
    explicit XScreens(XConnection& x);

    const std::vector<Screen>& screens() override;
    // Reads everything again on the next call to screens().
    void invalidate() { dirty_ = true; }

    // Frames per second of a display mode (an interlaced mode shows two fields a frame, a
    // double-scanned one draws each line twice); nothing when the mode gives no timing.
    static std::optional<double> refreshRate(const xcb_randr_mode_info_t& mode);

  private:
    void read();
    // What a client (a panel, a dock) reserves along the root's bottom edge: its height and the
    // stretch of x it spans (root pixels, `to` excluded).
    struct BottomStrut {
        double height = 0, from = 0, to = 0;
    };
    std::vector<BottomStrut> clientBottomStruts(xcb_get_property_cookie_t clientsCookie);
    // The current workspace, none when the window manager names none.
    std::optional<std::uint32_t> currentDesktop();

    XConnection& x_;
    std::vector<Screen> screens_;
    bool dirty_ = true;
    bool hasRandr_ = false;
    std::optional<std::uint32_t> desktop_;
    Connection events_;
    Connection layout_;
};

} // namespace px
