/*
 * Builds the list of monitors with their usable areas and refresh rates from RandR and the window
 * manager's root properties. Root events and layout changes only mark the list stale, and the next
 * call for the screens reads everything again. A read sends its first requests together, then
 * settles monitors, rates and work area, then looks for the windows that hold screen edges. Since
 * the work area is one rectangle for the whole desktop, those windows decide which monitor loses
 * the room. Calculations stay in root pixels until the finished rectangles are converted to world
 * coordinates.
 */
#include "platform/linux/XScreens.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace px {

// Boxes that only touch give the empty box. For example {0, 0, 1920, 1080} and {1900, 0, 100, 50}
// share {1900, 0, 20, 50}.
RootBox RootBox::intersection(const RootBox& o) const {
    double x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    double x1 = std::min(x + width, o.x + o.width), y1 = std::min(y + height, o.y + o.height);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

struct Monitor {
    RootBox rect;
    bool primary = false;
    // Only the first output is asked for the refresh rate.
    std::vector<xcb_randr_output_t> outputs;
};

// The values index EdgeKeeper::edges and the gaps in roomOnEdges, and follow the order of the
// numbers in a strut. Reordering them would mix up the edges.
enum Edge { left, right, top, bottom };

// How deep into monitor `m` the keeper `k` reaches from edge `e`; 0 where it does not stand on
// that edge of it. A client stands on the outer half of the monitor along the edge it reserves; a
// bar of the window manager also touches the edge (a bar is drawn at the edge itself, a menu it
// opens above the bar is not).
double reach(const EdgeKeeper& k, const RootBox& m, Edge e) {
    const RootBox& w = k.box;
    if (m.intersection(w).empty())
        return 0;
    // Clients name their edges through a strut. Windows of the window manager name none, so each
    // edge is tried for them.
    if (!k.windowManagers && !k.edges[e])
        return 0;
    constexpr double touching = 2;
    const double midX = m.x + m.width / 2, midY = m.y + m.height / 2;
    const double mRight = m.x + m.width, mBottom = m.y + m.height;
    const double wRight = w.x + w.width, wBottom = w.y + w.height;
    switch (e) {
    case left:
        // On a monitor 1920 wide at x = 0, a client from 0 to 40 reaches 40 deep, while one that
        // ends beyond 960 counts as no keeper of this edge. A bar starting at x = 3 is already too
        // far from the edge. The other three cases mirror this.
        if (wRight > midX || (k.windowManagers && w.x > m.x + touching))
            return 0;
        return std::min(wRight, mRight) - m.x;
    case right:
        if (w.x < midX || (k.windowManagers && wRight < mRight - touching))
            return 0;
        return mRight - std::max(w.x, m.x);
    case top:
        if (wBottom > midY || (k.windowManagers && w.y > m.y + touching))
            return 0;
        return std::min(wBottom, mBottom) - m.y;
    case bottom:
        if (w.y < midY || (k.windowManagers && wBottom < mBottom - touching))
            return 0;
        return mBottom - std::max(w.y, m.y);
    }
    return 0;
}

} // namespace

// Splits the work area's loss among the monitors. Take two monitors of 1920x1080 side by side, a
// work area 1050 high and a panel of 30 at the bottom of the first: both have a gap of 30, but the
// panel reaches only into the first, so the rooms are 30 and 0. With no keeper seen on that edge,
// both would get 30.
std::vector<EdgeRoom> XScreens::roomOnEdges(const std::vector<RootBox>& monitors,
                                            const std::optional<RootBox>& workArea,
                                            const std::vector<EdgeKeeper>& keepers) {
    std::vector<EdgeRoom> out(monitors.size());
    if (!workArea)
        return out;
    // what the work area leaves out of each monitor, edge by edge
    std::vector<std::array<double, 4>> gaps;
    for (const auto& m : monitors) {
        auto v = m.intersection(*workArea);
        // A monitor wholly outside the work area counts as fully usable, with no gaps.
        if (v.empty())
            v = m;
        // Same order as Edge, which indexes it below.
        gaps.push_back(
            {v.x - m.x, (m.x + m.width) - (v.x + v.width), v.y - m.y, (m.y + m.height) - (v.y + v.height)});
    }
    for (Edge e : {left, right, top, bottom}) {
        // per monitor: the deepest client and the deepest bar of the window manager
        std::vector<double> clients(monitors.size(), 0), bars(monitors.size(), 0);
        // Shared by all monitors: a keeper found on one of them is what lets the others have no
        // room taken on this edge.
        bool seen = false;
        for (std::size_t i = 0; i < monitors.size(); ++i)
            for (const auto& k : keepers) {
                double r = reach(k, monitors[i], e);
                auto& deepest = k.windowManagers ? bars[i] : clients[i];
                deepest = std::max(deepest, r);
                seen = seen || r > 0;
            }
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            const double gap = std::max(0.0, gaps[i][e]);
            // nothing to be seen keeps this edge anywhere: the work area's word is all there is
            const double room = seen ? std::min(gap, std::max(clients[i], bars[i])) : gap;
            switch (e) {
            case left:
                out[i].left = room;
                break;
            case right:
                out[i].right = room;
                break;
            case top:
                out[i].top = room;
                break;
            case bottom:
                out[i].bottom = room;
                // The window manager's own bar rises above any client there: things stand on its
                // top. Room a dock or panel client keeps follows the Dock's rules instead.
                if (seen ? bars[i] > clients[i] : room > 0)
                    out[i].bottomPanel = room;
                break;
            }
        }
    }
    return out;
}

// Pixel clock divided by the pixels of a whole frame, blanking included: 148500000 / (2200 * 1125)
// = 60. A mode with a zero total or clock has no rate, and its monitor keeps the default in
// read().
std::optional<double> XScreens::refreshRate(const xcb_randr_mode_info_t& mode) {
    // Multiplied as doubles, since the product of two 16-bit totals can exceed an int.
    double frame = double(mode.htotal) * mode.vtotal;
    if (!(frame > 0) || mode.dot_clock == 0)
        return std::nullopt;
    // Each line is sent twice, so a frame takes twice as long.
    if (mode.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN)
        frame *= 2;
    // A field carries half of the lines, so the rate counted in fields is double: 74250000 /
    // 2475000 = 30 becomes 60.
    if (mode.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE)
        frame /= 2;
    return double(mode.dot_clock) / frame;
}

XScreens::XScreens(XConnection& x) : x_(x) {
    x_.internAtoms({"_NET_WORKAREA", "_NET_CURRENT_DESKTOP", "_NET_CLIENT_LIST", "_NET_WM_STRUT_PARTIAL",
                    "_NET_WM_STRUT", "_NET_SUPPORTING_WM_CHECK"});
    // Without this selection the server sends no property events for the root, and the handler
    // below would not learn of a new work area or desktop.
    x_.selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    const auto* ext = xcb_get_extension_data(x_.raw(), &xcb_randr_id);
    hasRandr_ = ext && ext->present;
    const xcb_atom_t workArea = x_.atom("_NET_WORKAREA");
    const xcb_atom_t desktopAtom = x_.atom("_NET_CURRENT_DESKTOP");
    events_ = x_.events().connect([this, workArea, desktopAtom](const xcb_generic_event_t& e) {
        // The top bit only marks an event sent by another client, so it is masked off before the
        // type is compared.
        if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return;
        auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        if (p.window != x_.root() || (p.atom != workArea && p.atom != desktopAtom))
            return;
        // Both properties make the list stale, but a new work area alone emits nothing: it shows
        // at the next screens().
        dirty_ = true;
        // The window manager may set the same workspace again; only a switch counts.
        if (p.atom == desktopAtom) {
            auto now = currentDesktop();
            // The property appearing or vanishing counts as a switch as well, because an empty
            // optional differs from a number.
            if (now != desktop_) {
                desktop_ = now;
                changed.emit();
            }
        }
    });
    // The same changes of the display layout as the world/root conversion.
    layout_ = x_.layoutChanged().connect([this] {
        // Set before the signal, so that a listener calling screens() gets the new layout.
        dirty_ = true;
        changed.emit();
    });
    // The starting value that the first desktop event is compared with.
    desktop_ = currentDesktop();
}

std::optional<std::uint32_t> XScreens::currentDesktop() {
    auto* c = x_.raw();
    XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, x_.root(), x_.atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    // A missing property still gets a reply, with format 0 and no value, so both are checked
    // before the number is read.
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
}

// The next read replaces the contents behind the returned reference, so take a copy to keep a list
// across events.
const std::vector<Screen>& XScreens::screens() {
    if (dirty_)
        read();
    return screens_;
}

void XScreens::read() {
    auto* c = x_.raw();
    // Checked before dirty_ is cleared, so the list stays marked as stale.
    if (x_.broken())
        return; // keep what we had
    dirty_ = false;
    const xcb_window_t root = x_.root();

    // From here to the tree query, requests are only sent; the replies are taken further down,
    // which saves a round trip for each. Each cookie needs its reply taken, or the answer stays
    // queued in the connection.
    std::optional<xcb_randr_get_monitors_cookie_t> monitorsCookie;
    std::optional<xcb_randr_get_screen_resources_current_cookie_t> resourcesCookie;
    if (hasRandr_) {
        // The 1 asks for active monitors only.
        monitorsCookie = xcb_randr_get_monitors(c, root, 1);
        resourcesCookie = xcb_randr_get_screen_resources_current(c, root);
    }
    auto desktopCookie =
        xcb_get_property(c, 0, root, x_.atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1);
    // Lengths count 32-bit units: four numbers for each of up to 64 desktops.
    auto areaCookie = xcb_get_property(c, 0, root, x_.atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4 * 64);
    auto clientsCookie = xcb_get_property(c, 0, root, x_.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096);
    auto wmCheckCookie =
        xcb_get_property(c, 0, root, x_.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
    auto treeCookie = xcb_query_tree(c, root);

    std::vector<Monitor> monitors;
    if (monitorsCookie) {
        XReply<xcb_randr_get_monitors_reply_t> r(xcb_randr_get_monitors_reply(c, *monitorsCookie, nullptr));
        if (r) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                Monitor m;
                m.rect = {double(it.data->x), double(it.data->y), double(it.data->width),
                          double(it.data->height)};
                m.primary = it.data->primary;
                auto* outs = xcb_randr_monitor_info_outputs(it.data);
                // Copied because the reply that holds the list is freed at the end of this block.
                m.outputs.assign(outs, outs + xcb_randr_monitor_info_outputs_length(it.data));
                if (!m.rect.empty())
                    monitors.push_back(std::move(m));
            }
        }
    }
    // the primary first, the others in RandR's order
    std::stable_partition(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
    // Without RandR, or when it gives no usable monitor, the whole root window stands in as one.
    if (monitors.empty()) {
        Monitor whole;
        whole.rect = {0, 0, double(x_.screen()->width_in_pixels), double(x_.screen()->height_in_pixels)};
        monitors.push_back(std::move(whole));
    }

    // refresh rates: mode of the first output's CRTC of each monitor
    std::map<xcb_randr_mode_t, double> rates;
    // The rate of a monitor whose mode cannot be found through its output.
    std::vector<double> monitorRates(monitors.size(), 60);
    if (resourcesCookie) {
        XReply<xcb_randr_get_screen_resources_current_reply_t> res(
            xcb_randr_get_screen_resources_current_reply(c, *resourcesCookie, nullptr));
        if (res) {
            auto* modes = xcb_randr_get_screen_resources_current_modes(res.get());
            int n = xcb_randr_get_screen_resources_current_modes_length(res.get());
            for (int i = 0; i < n; ++i) {
                if (auto rate = refreshRate(modes[i]))
                    rates[modes[i].id] = *rate;
            }
            // Output, CRTC and mode are followed in two rounds, each sent for all monitors before
            // its replies are read. An empty entry is stored where there is nothing to ask, so
            // that index i means the same monitor throughout.
            std::vector<std::optional<xcb_randr_get_output_info_cookie_t>> outputCookies;
            for (auto& m : monitors) {
                if (m.outputs.empty())
                    outputCookies.push_back(std::nullopt);
                else
                    outputCookies.push_back(
                        xcb_randr_get_output_info(c, m.outputs.front(), res->config_timestamp));
            }
            std::vector<std::optional<xcb_randr_get_crtc_info_cookie_t>> crtcCookies;
            for (auto& oc : outputCookies) {
                std::optional<xcb_randr_get_crtc_info_cookie_t> cc;
                if (oc) {
                    XReply<xcb_randr_get_output_info_reply_t> o(
                        xcb_randr_get_output_info_reply(c, *oc, nullptr));
                    // An output without a CRTC shows nothing and has no mode to look up.
                    if (o && o->crtc != XCB_NONE)
                        cc = xcb_randr_get_crtc_info(c, o->crtc, res->config_timestamp);
                }
                crtcCookies.push_back(cc);
            }
            for (std::size_t i = 0; i < crtcCookies.size(); ++i) {
                if (!crtcCookies[i])
                    continue;
                XReply<xcb_randr_get_crtc_info_reply_t> crtc(
                    xcb_randr_get_crtc_info_reply(c, *crtcCookies[i], nullptr));
                if (crtc && rates.count(crtc->mode))
                    monitorRates[i] = rates[crtc->mode];
            }
        }
    }

    XReply<xcb_get_property_reply_t> desktop(xcb_get_property_reply(c, desktopCookie, nullptr));
    XReply<xcb_get_property_reply_t> area(xcb_get_property_reply(c, areaCookie, nullptr));
    std::uint32_t current = 0;
    if (desktop && desktop->format == 32 && xcb_get_property_value_length(desktop.get()) >= 4)
        current = *static_cast<const std::uint32_t*>(xcb_get_property_value(desktop.get()));
    std::optional<RootBox> workArea;
    if (area && area->format == 32) {
        auto n = std::size_t(xcb_get_property_value_length(area.get())) / 4;
        auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(area.get()));
        // Four numbers for each desktop, so desktop 2 starts at index 8. If the list is too short
        // for the current desktop, the first area is used; with fewer than four numbers there is
        // no work area at all.
        std::size_t at = std::size_t(current) * 4;
        if (at + 4 > n)
            at = 0;
        if (n >= 4)
            workArea = RootBox{double(v[at]), double(v[at + 1]), double(v[at + 2]), double(v[at + 3])};
    }

    std::vector<RootBox> monitorRects;
    for (auto& m : monitors)
        monitorRects.push_back(m.rect);
    // Also takes the replies of the three cookies passed in, so it has to run exactly once for
    // each read.
    const auto found = edgeKeepers(clientsCookie, wmCheckCookie, treeCookie);
    const auto rooms = roomOnEdges(monitorRects, workArea, found);

    std::vector<Screen> out;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const auto& m = monitors[i].rect;
        const auto& room = rooms[i];
        RootBox visible{m.x + room.left, m.y + room.top, m.width - room.left - room.right,
                        m.height - room.top - room.bottom};
        // When the rooms on opposite edges use up the monitor, the whole of it counts as visible.
        if (visible.empty())
            visible = m;
        Screen s{x_.toWorld(m.x, m.y, m.width, m.height),
                 x_.toWorld(visible.x, visible.y, visible.width, visible.height), monitorRates[i]};
        s.bottomPanel = room.bottomPanel;
        out.push_back(s);
    }
    screens_ = std::move(out);
}

// Finds clients that reserve an edge by a strut, then the window manager's own bars. Each stage
// sends its requests for all windows before reading a reply, so the waiting grows with the stages
// and not with the number of windows. Any window may vanish in between; its failed replies just
// leave it out.
std::vector<EdgeKeeper> XScreens::edgeKeepers(xcb_get_property_cookie_t clientsCookie,
                                              xcb_get_property_cookie_t wmCheckCookie,
                                              xcb_query_tree_cookie_t treeCookie) {
    auto* c = x_.raw();
    std::vector<EdgeKeeper> out;
    XReply<xcb_get_property_reply_t> list(xcb_get_property_reply(c, clientsCookie, nullptr));
    XReply<xcb_get_property_reply_t> check(xcb_get_property_reply(c, wmCheckCookie, nullptr));
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));

    std::vector<xcb_window_t> clients;
    if (list && list->format == 32) {
        auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
        clients.assign(ids, ids + std::size_t(xcb_get_property_value_length(list.get())) / 4);
    }
    const std::set<xcb_window_t> listed(clients.begin(), clients.end());

    // Where a window is on the root, its border included.
    struct Place {
        xcb_get_geometry_cookie_t geometry;
        // Holds the cookies of requests already sent; each Place made by askPlace must go through
        // takePlace once.
        xcb_translate_coordinates_cookie_t origin;
    };
    auto askPlace = [&](xcb_window_t w) {
        return Place{xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, x_.root(), 0, 0)};
    };
    auto takePlace = [&](const Place& p) -> std::optional<RootBox> {
        XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, p.geometry, nullptr));
        // Both replies are taken before either is tested, so that a failure of one does not leave
        // the other queued.
        XReply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(c, p.origin, nullptr));
        if (!g || !t)
            return std::nullopt;
        // The translated origin lies inside the border. With an origin of 10, a border of 2 and a
        // width of 100, the box starts at 8 and is 104 wide.
        return RootBox{double(t->dst_x) - g->border_width, double(t->dst_y) - g->border_width,
                       g->width + 2.0 * g->border_width, g->height + 2.0 * g->border_width};
    };

    // The clients' struts: left, right, top, bottom first (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT).
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> asks;
    asks.reserve(clients.size());
    for (auto w : clients)
        asks.emplace_back(
            xcb_get_property(c, 0, w, x_.atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 0, 12),
            xcb_get_property(c, 0, w, x_.atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 0, 4));
    auto values = [](const XReply<xcb_get_property_reply_t>& r) -> const std::uint32_t* {
        // A property with fewer than four numbers counts as missing, which lets the plain strut
        // take over.
        if (!r || r->format != 32 || std::size_t(xcb_get_property_value_length(r.get())) / 4 < 4)
            return nullptr;
        return static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    };
    std::vector<std::pair<EdgeKeeper, Place>> reserving;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        XReply<xcb_get_property_reply_t> partial(xcb_get_property_reply(c, asks[i].first, nullptr));
        XReply<xcb_get_property_reply_t> plain(xcb_get_property_reply(c, asks[i].second, nullptr));
        const std::uint32_t* v = values(partial);
        if (!v)
            v = values(plain);
        // A partial strut of four zeros is present all the same: the plain one is not consulted
        // and the client is skipped.
        if (!v || (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0))
            continue;
        EdgeKeeper k;
        // Only whether a strut is set matters here. Its size is measured from the edge of the
        // whole root, not of a monitor, so the depth is taken from the window's box instead.
        for (std::size_t e = 0; e < 4; ++e)
            k.edges[e] = v[e] > 0;
        reserving.emplace_back(k, askPlace(clients[i]));
    }

    // The window manager's own windows: shown root children made by its connection (the one that
    // made its check window) that hold no client of its list. A frame holds a client; a bar does not.
    std::vector<xcb_window_t> own;
    if (check && check->format == 32 && xcb_get_property_value_length(check.get()) >= 4 && tree) {
        const xcb_window_t wm = *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get()));
        const auto mask = xcb_get_setup(c)->resource_id_mask;
        auto* kids = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            if ((kids[i] & ~mask) == (wm & ~mask) && kids[i] != wm)
                own.push_back(kids[i]);
    }
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<Place> ownPlaces;
    for (auto w : own) {
        attributes.push_back(xcb_get_window_attributes(c, w));
        ownPlaces.push_back(askPlace(w));
    }
    for (auto& [k, place] : reserving)
        if (auto box = takePlace(place)) {
            k.box = *box;
            out.push_back(k);
        }
    std::vector<std::pair<xcb_window_t, RootBox>> bars;
    for (std::size_t i = 0; i < own.size(); ++i) {
        XReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, attributes[i], nullptr));
        auto box = takePlace(ownPlaces[i]);
        // Input-only windows draw nothing, so they cannot be a bar.
        if (a && box && a->map_state == XCB_MAP_STATE_VIEWABLE &&
            a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT && !box->empty())
            bars.emplace_back(own[i], *box);
    }
    // A frame holds its client a level or two down; looked for level by level, all at once.
    std::vector<std::pair<std::size_t, xcb_window_t>> level;
    for (std::size_t i = 0; i < bars.size(); ++i)
        level.emplace_back(i, bars[i].first);
    std::vector<bool> frame(bars.size(), false);
    // For a frame holding a wrapper that holds the client, the first pass queues the wrapper and
    // the second finds the client. Three passes bound the number of requests; a client deeper than
    // that is not found.
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
        std::vector<std::pair<std::size_t, xcb_query_tree_cookie_t>> trees;
        for (auto& [i, w] : level)
            trees.emplace_back(i, xcb_query_tree(c, w));
        std::vector<std::pair<std::size_t, xcb_window_t>> next;
        for (auto& [i, cookie] : trees) {
            XReply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, cookie, nullptr));
            // The reply is taken before this test, so skipping a known frame leaves nothing
            // queued.
            if (!r || frame[i])
                continue;
            auto* kids = xcb_query_tree_children(r.get());
            for (int j = 0; j < xcb_query_tree_children_length(r.get()); ++j) {
                if (listed.count(kids[j]))
                    frame[i] = true;
                else
                    next.emplace_back(i, kids[j]);
            }
        }
        // One client is enough to settle a frame, so the rest of its windows need no further
        // queries.
        std::erase_if(next, [&](auto& e) { return frame[e.first]; });
        level = std::move(next);
    }
    for (std::size_t i = 0; i < bars.size(); ++i)
        if (!frame[i] && !listed.count(bars[i].first))
            out.push_back(EdgeKeeper{bars[i].second, true, {}});
    return out;
}

} // namespace px
