#pragma once
#include "kit/core/Signal.h"
#include "platform/Screens.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XReply.h"

#include <xcb/randr.h>

#include <array>
#include <optional>
#include <vector>

namespace px {

// A rectangle in root pixels (y grows downwards).
struct RootBox {
    double x = 0, y = 0, width = 0, height = 0;
    RootBox intersection(const RootBox& o) const;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const RootBox&) const = default;
};

// A window that keeps a strip along a screen edge for itself: a client that reserves room with a
// strut (a panel, a dock), or a bar the window manager draws itself (icewm's taskbar, fluxbox's
// toolbar).
struct EdgeKeeper {
    RootBox box;
    bool windowManagers = false;
    // the edges a client reserves room on: left, right, top, bottom (a bar of the window manager
    // keeps the edge it stands on)
    std::array<bool, 4> edges{};
};

// The room kept along each edge of one monitor, in root pixels; bottomPanel is the part of the
// bottom that the window manager's own bar keeps where no client reserves as much.
struct EdgeRoom {
    double left = 0, right = 0, top = 0, bottom = 0;
    double bottomPanel = 0;
    bool operator==(const EdgeRoom&) const = default;
};

// The displays from RandR's monitors, the primary first, each less the room that panels keep
// along its edges. The window manager announces one work area (_NET_WORKAREA of the current
// desktop) for all monitors together; with monitors of different sizes it cuts every monitor with
// what a panel on one of them keeps. So the room on a monitor is what the panels standing on it
// keep (their own rectangles), never more than the work area leaves out there; where the window
// manager draws a bar itself, its height above the monitor's bottom is the screen's bottomPanel.
// Read once and again only after the display layout (XConnection::layoutChanged()) or the work
// area changed (events come through XConnection::dispatch()). `changed` follows the layout and
// the current workspace.
class XScreens final : public Screens {
  public:
    explicit XScreens(XConnection& x);

    const std::vector<Screen>& screens() override;
    // Reads everything again on the next call to screens().
    void invalidate() { dirty_ = true; }

    // Frames per second of a display mode (an interlaced mode shows two fields a frame, a
    // double-scanned one draws each line twice); nothing when the mode gives no timing.
    static std::optional<double> refreshRate(const xcb_randr_mode_info_t& mode);

    // The room on the edges of each monitor, in the monitors' order. A gap the work area leaves
    // along an edge that no keeper stands on anywhere is taken as it is (something we cannot see
    // keeps it); a client's room counts where the client stands on the outer half of the monitor
    // along that edge, a window manager's bar where it touches the edge. Without a work area no
    // room is kept.
    static std::vector<EdgeRoom> roomOnEdges(const std::vector<RootBox>& monitors,
                                             const std::optional<RootBox>& workArea,
                                             const std::vector<EdgeKeeper>& keepers);

  private:
    void read();
    // The clients that reserve room on an edge and the window manager's own bars, where they are.
    std::vector<EdgeKeeper> edgeKeepers(xcb_get_property_cookie_t clientsCookie,
                                        xcb_get_property_cookie_t wmCheckCookie,
                                        xcb_query_tree_cookie_t treeCookie);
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
