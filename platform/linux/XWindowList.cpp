/*
 * Turns a scan of the X server's top-level windows into the program's window listing: which
 * windows show on the current desktop, their layer, opacity, bounds and title, and which process
 * owns the active one. A listing starts in the scan, which is either owned here or shared with
 * other readers; its entries arrive front to back and keep that order through the filters. The
 * process of the active window comes from the scan when it holds that window, otherwise from
 * direct requests to the server. The narrower query for the frontmost process skips the scan
 * altogether and so pays for its own round trips.
 */
#include "platform/linux/XWindowList.h"

#include <xcb/res.h>

#include <algorithm>
#include <cstdlib>

namespace px {

namespace {
// The _NET_WM_DESKTOP value of a window that sits on every desktop; it equals no real desktop
// index, so the filter in list() has to let it through explicitly.
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
}

XWindowList::XWindowList(XConnection& x, double fullEvery)
    : XWindowList(x, std::make_unique<XWindowScan>(x, fullEvery)) {}

// Only a reference to the shared scan is kept, so it must outlive this object.
XWindowList::XWindowList(XConnection& x, XWindowScan& shared) : XWindowList(x, nullptr, &shared) {}

// Exactly one of own and shared is set by the public constructors. own_ is declared before scan_,
// so it already holds the scan when scan_ binds to it.
XWindowList::XWindowList(XConnection& x, std::unique_ptr<XWindowScan> own, XWindowScan* shared)
    : x_(x), own_(std::move(own)), scan_(shared ? *shared : *own_) {
    x_.internAtoms({"_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_DOCK",
                    "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_NOTIFICATION",
                    "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU",
                    "_NET_WM_WINDOW_TYPE_SPLASH", "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP",
                    "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_DND", "_NET_WM_STATE_HIDDEN",
                    "_NET_WM_STATE_FULLSCREEN", "UTF8_STRING"});
}

// A list naming only the desktop type matches no case and ends at the fallback below; list() drops
// such windows before asking.
int XWindowList::layerOf(const XTopLevel& t) {
    auto is = [&](xcb_atom_t type, std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* n) { return type == x_.atom(n); });
    };
    // The first type the window names that we know decides, as the window manager does: a list may
    // start with a vendor's own type and name a standard one after it for everyone else.
    for (auto type : t.types) {
        if (is(type, {"_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG"}))
            return WindowInfo::normalLayer;
        if (is(type, {"_NET_WM_WINDOW_TYPE_DOCK"}))
            return WindowInfo::dockLayer;
        if (is(type, {"_NET_WM_WINDOW_TYPE_NOTIFICATION"}))
            return WindowInfo::notificationLayer;
        if (is(type, {"_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR",
                      "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_SPLASH"}))
            return WindowInfo::floatingLayer;
        if (is(type, {"_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                      "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_DND"}))
            return WindowInfo::popupLayer;
    }
    // Without a type we know a managed window is a normal one (or a dialog); an override-redirect
    // one bypasses the window manager: a menu, a tooltip, someone's overlay. A listed client inside
    // a frame is managed, whatever its frame is (icewm's and fluxbox's frames are override-redirect).
    const bool managed = t.client != t.frame;
    return t.overrideRedirect && !managed ? WindowInfo::popupLayer : WindowInfo::normalLayer;
}

std::optional<WindowListing> XWindowList::list() {
    // An empty result means the scan failed (connection broken or root tree unreadable), which
    // differs from a listing with no windows.
    auto scan = scan_.scan({.struts = false, .titles = true});
    if (!scan)
        return std::nullopt;

    const xcb_atom_t desktopType = x_.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    const xcb_atom_t hidden = x_.atom("_NET_WM_STATE_HIDDEN");
    const xcb_atom_t fullScreen = x_.atom("_NET_WM_STATE_FULLSCREEN");

    WindowListing out;
    out.windows.reserve(scan->windows.size());
    for (auto& t : scan->windows) {
        if (t.hasType(desktopType) || t.hasState(hidden))
            continue;
        // A window is dropped only when both desktops are known and differ: with desktop 1
        // current, a window on 2 goes, while one that names no desktop stays.
        if (t.desktop && *t.desktop != allDesktops && scan->currentDesktop &&
            *t.desktop != *scan->currentDesktop)
            continue;
        WindowInfo w;
        w.id = t.frame;
        if (t.pid)
            w.pid = std::int32_t(*t.pid);
        w.layer = layerOf(t);
        // The property spans the full 32-bit range: 0xFFFFFFFF gives 1.0 and 0x7FFFFFFF about 0.5.
        if (t.opacity)
            w.alpha = double(*t.opacity) / 0xFFFFFFFFu;
        double x = t.x, y = t.y, width = t.width, height = t.height;
        // The extents come as left, right, top, bottom. With 26 on the left and right, a frame
        // 1000 wide at x 100 becomes 948 wide at x 126. The integer sums inside the check cannot
        // wrap, as the check has bounded them by the window's size.
        if (t.shadow) {
            auto [l, r, top, b] = *t.shadow;
            // a shadow larger than the window is nonsense: keep the frame as it is (summed as
            // doubles: another client's huge values must not wrap around to small ones)
            if (double(l) + r < width && double(top) + b < height) {
                x += l;
                y += top;
                width -= l + r;
                height -= top + b;
            }
        }
        w.bounds = x_.toWorld(x, y, width, height);
        // The scan's entries are copies of its cached properties, so moving the title out leaves
        // the cache whole; the search below needs only client and pid.
        w.title = std::move(t.title);
        w.fullScreen = t.hasState(fullScreen);
        out.windows.push_back(std::move(w));
    }

    // The search covers the windows filtered out above too. An entry without a pid is not asked
    // about again, because the scan has already tried the X-Resource extension.
    if (scan->activeWindow) {
        auto it = std::find_if(scan->windows.begin(), scan->windows.end(),
                               [&](const XTopLevel& t) { return t.client == *scan->activeWindow; });
        if (it != scan->windows.end()) {
            if (it->pid)
                out.frontmostPid = std::int32_t(*it->pid);
        } else {
            out.frontmostPid = pidOf(*scan->activeWindow);
        }
    }
    return out;
}

std::optional<std::int32_t> XWindowList::frontmostPid() {
    auto* c = x_.raw();
    XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, x_.root(), x_.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr));
    // A missing property comes back with format 0, so the format and length are checked before the
    // value is read.
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return std::nullopt;
    auto active = *static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
    if (active == XCB_WINDOW_NONE)
        return std::nullopt;
    return pidOf(active);
}

// Both requests go out before either reply is awaited, so they share a round trip. A nonzero
// _NET_WM_PID wins; the X-Resource answer fills in when it is absent or zero.
std::optional<std::int32_t> XWindowList::pidOf(xcb_window_t window) {
    auto* c = x_.raw();
    auto pidCookie = xcb_get_property(c, 0, window, x_.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1);
    const auto* res = xcb_get_extension_data(c, &xcb_res_id);
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    std::optional<xcb_res_query_client_ids_cookie_t> resCookie;
    if (res && res->present)
        resCookie = xcb_res_query_client_ids(c, 1, &spec);

    std::optional<std::int32_t> pid;
    XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, pidCookie, nullptr));
    if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 4) {
        auto v = *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
        if (v != 0)
            pid = std::int32_t(v);
    }
    if (resCookie) {
        // The reply is collected even when the pid is already known, otherwise it would stay
        // queued in the connection.
        XReply<xcb_res_query_client_ids_reply_t> ids(xcb_res_query_client_ids_reply(c, *resCookie, nullptr));
        if (auto v = localClientPid(ids.get()); !pid && v)
            pid = std::int32_t(*v);
    }
    return pid;
}

} // namespace px
