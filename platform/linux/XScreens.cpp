#include "platform/linux/XScreens.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace px {

namespace {

struct RootRect {
    double x = 0, y = 0, width = 0, height = 0;
    RootRect intersection(const RootRect& o) const {
        double x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        double x1 = std::min(x + width, o.x + o.width), y1 = std::min(y + height, o.y + o.height);
        if (x1 <= x0 || y1 <= y0)
            return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    bool empty() const { return width <= 0 || height <= 0; }
};

struct Monitor {
    RootRect rect;
    bool primary = false;
    std::vector<xcb_randr_output_t> outputs;
};

} // namespace

std::optional<double> XScreens::refreshRate(const xcb_randr_mode_info_t& mode) {
    double frame = double(mode.htotal) * mode.vtotal;
    if (!(frame > 0) || mode.dot_clock == 0)
        return std::nullopt;
    if (mode.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN)
        frame *= 2;
    if (mode.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE)
        frame /= 2;
    return double(mode.dot_clock) / frame;
}

XScreens::XScreens(XConnection& x) : x_(x) {
    x_.internAtoms({"_NET_WORKAREA", "_NET_CURRENT_DESKTOP", "_NET_CLIENT_LIST", "_NET_WM_STRUT_PARTIAL",
                    "_NET_WM_STRUT"});
    x_.selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    const auto* ext = xcb_get_extension_data(x_.raw(), &xcb_randr_id);
    hasRandr_ = ext && ext->present;
    const xcb_atom_t workArea = x_.atom("_NET_WORKAREA");
    const xcb_atom_t desktopAtom = x_.atom("_NET_CURRENT_DESKTOP");
    events_ = x_.events().connect([this, workArea, desktopAtom](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return;
        auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        if (p.window != x_.root() || (p.atom != workArea && p.atom != desktopAtom))
            return;
        dirty_ = true;
        // The window manager may set the same workspace again; only a switch counts.
        if (p.atom == desktopAtom) {
            auto now = currentDesktop();
            if (now != desktop_) {
                desktop_ = now;
                changed.emit();
            }
        }
    });
    // The same changes of the display layout as the world/root conversion.
    layout_ = x_.layoutChanged().connect([this] {
        dirty_ = true;
        changed.emit();
    });
    desktop_ = currentDesktop();
}

std::optional<std::uint32_t> XScreens::currentDesktop() {
    auto* c = x_.raw();
    XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, x_.root(), x_.atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
}

const std::vector<Screen>& XScreens::screens() {
    if (dirty_)
        read();
    return screens_;
}

void XScreens::read() {
    auto* c = x_.raw();
    if (x_.broken())
        return; // keep what we had
    dirty_ = false;
    const xcb_window_t root = x_.root();

    std::optional<xcb_randr_get_monitors_cookie_t> monitorsCookie;
    std::optional<xcb_randr_get_screen_resources_current_cookie_t> resourcesCookie;
    if (hasRandr_) {
        monitorsCookie = xcb_randr_get_monitors(c, root, 1);
        resourcesCookie = xcb_randr_get_screen_resources_current(c, root);
    }
    auto desktopCookie =
        xcb_get_property(c, 0, root, x_.atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1);
    auto areaCookie = xcb_get_property(c, 0, root, x_.atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4 * 64);
    auto clientsCookie = xcb_get_property(c, 0, root, x_.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096);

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
                m.outputs.assign(outs, outs + xcb_randr_monitor_info_outputs_length(it.data));
                if (!m.rect.empty())
                    monitors.push_back(std::move(m));
            }
        }
    }
    // the primary first, the others in RandR's order
    std::stable_partition(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
    if (monitors.empty()) {
        Monitor whole;
        whole.rect = {0, 0, double(x_.screen()->width_in_pixels), double(x_.screen()->height_in_pixels)};
        monitors.push_back(std::move(whole));
    }

    // refresh rates: mode of the first output's CRTC of each monitor
    std::map<xcb_randr_mode_t, double> rates;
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
    std::optional<RootRect> workArea;
    if (area && area->format == 32) {
        auto n = std::size_t(xcb_get_property_value_length(area.get())) / 4;
        auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(area.get()));
        std::size_t at = std::size_t(current) * 4;
        if (at + 4 > n)
            at = 0;
        if (n >= 4)
            workArea = RootRect{double(v[at]), double(v[at + 1]), double(v[at + 2]), double(v[at + 3])};
    }

    const auto bottomStruts = clientBottomStruts(clientsCookie);
    const double rootHeight = x_.screen()->height_in_pixels;

    std::vector<Screen> out;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const auto& m = monitors[i].rect;
        RootRect visible = m;
        if (workArea) {
            auto common = m.intersection(*workArea);
            if (!common.empty())
                visible = common;
        }
        Screen s{x_.toWorld(m.x, m.y, m.width, m.height),
                 x_.toWorld(visible.x, visible.y, visible.width, visible.height), monitorRates[i]};
        // The work area ends higher above the bottom than any client reserves there (a client's
        // strut counts up from the root's bottom): the window manager's own panel runs there
        // (icewm's taskbar, fluxbox's toolbar). Space a dock or panel client reserves keeps the
        // Dock's rules.
        const double bottom = m.y + m.height;
        const double gap = bottom - (visible.y + visible.height);
        double reserved = 0;
        for (auto& r : bottomStruts) {
            if (r.from < m.x + m.width && r.to > m.x)
                reserved = std::max(reserved, bottom - (rootHeight - r.height));
        }
        if (gap > reserved)
            s.bottomPanel = gap;
        out.push_back(s);
    }
    screens_ = std::move(out);
}

std::vector<XScreens::BottomStrut> XScreens::clientBottomStruts(xcb_get_property_cookie_t clientsCookie) {
    auto* c = x_.raw();
    std::vector<BottomStrut> out;
    XReply<xcb_get_property_reply_t> list(xcb_get_property_reply(c, clientsCookie, nullptr));
    if (!list || list->format != 32)
        return out;
    auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    const auto n = std::size_t(xcb_get_property_value_length(list.get())) / 4;
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> asks;
    asks.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        asks.emplace_back(
            xcb_get_property(c, 0, ids[i], x_.atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 0, 12),
            xcb_get_property(c, 0, ids[i], x_.atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 0, 4));
    const double rootWidth = x_.screen()->width_in_pixels;
    auto values = [](const XReply<xcb_get_property_reply_t>& r, std::size_t least) -> const std::uint32_t* {
        if (!r || r->format != 32 || std::size_t(xcb_get_property_value_length(r.get())) / 4 < least)
            return nullptr;
        return static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    };
    for (auto& [partialCookie, plainCookie] : asks) {
        XReply<xcb_get_property_reply_t> partial(xcb_get_property_reply(c, partialCookie, nullptr));
        XReply<xcb_get_property_reply_t> plain(xcb_get_property_reply(c, plainCookie, nullptr));
        // left, right, top, bottom, then the start and end of each along its edge
        if (auto* v = values(partial, 12)) {
            if (v[3] > 0)
                out.push_back({double(v[3]), double(v[10]), double(v[11]) + 1});
        } else if (auto* w = values(plain, 4); w && w[3] > 0) {
            out.push_back({double(w[3]), 0.0, rootWidth});
        }
    }
    return out;
}

} // namespace px
