#include "platform/linux/XWindowScan.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unistd.h>
#include <xcb/xcbext.h>

namespace px {

namespace {

// Property values longer than this are cut; no property read here needs more.
constexpr std::uint32_t maxLongs = 4096;

XReply<xcb_get_property_reply_t> take(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    return XReply<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr));
}

// The 32-bit items of a property reply (nothing when it is absent or not 32-bit).
std::vector<std::uint32_t> cardinals(const xcb_get_property_reply_t* r) {
    if (!r || r->format != 32 || r->type == XCB_ATOM_NONE)
        return {};
    auto n = std::size_t(xcb_get_property_value_length(r)) / 4;
    auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
    return {v, v + n};
}

std::optional<std::uint32_t> cardinal(const xcb_get_property_reply_t* r) {
    auto v = cardinals(r);
    if (v.empty())
        return std::nullopt;
    return v.front();
}

std::string text(const xcb_get_property_reply_t* r) {
    if (!r || r->format != 8 || r->type == XCB_ATOM_NONE)
        return {};
    auto n = std::size_t(xcb_get_property_value_length(r));
    std::string s(static_cast<const char*>(xcb_get_property_value(r)), n);
    // a list of names is separated by NULs; the first is the title
    if (auto z = s.find('\0'); z != std::string::npos)
        s.resize(z);
    return s;
}

xcb_get_property_cookie_t ask(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, std::uint32_t longs) {
    return xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
}

XWindowScan::ChildAsks askChild(xcb_connection_t* c, xcb_window_t w) {
    return {xcb_get_window_attributes(c, w), xcb_get_geometry(c, w)};
}

void discardChild(xcb_connection_t* c, const XWindowScan::ChildAsks& a) {
    xcb_discard_reply(c, a.attributes.sequence);
    xcb_discard_reply(c, a.geometry.sequence);
}

} // namespace

std::optional<std::uint32_t> localClientPid(const xcb_res_query_client_ids_reply_t* reply) {
    if (!reply)
        return std::nullopt;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(it.data) >= 1) {
            if (std::uint32_t pid = *xcb_res_client_id_value_value(it.data))
                return pid;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool XTopLevel::hasType(xcb_atom_t a) const {
    return std::find(types.begin(), types.end(), a) != types.end();
}
bool XTopLevel::hasState(xcb_atom_t a) const {
    return std::find(states.begin(), states.end(), a) != states.end();
}

XWindowScan::XWindowScan(XConnection& x, double fullEvery) : x_(x), fullEvery_(fullEvery) {
    x_.internAtoms({"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW",
                    "_NET_CURRENT_DESKTOP", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                    "_NET_WM_DESKTOP", "_NET_WM_WINDOW_OPACITY", "_GTK_FRAME_EXTENTS", "_NET_WM_NAME",
                    "_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT", "_NET_SUPPORTING_WM_CHECK"});
    x_.selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    // Without a window manager nothing lists the windows on the root: a window that comes is told
    // only by the root's structure events.
    if (!x_.windowManagerPresent())
        x_.selectRootEvents(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    events_ = x_.events().connect([this](const xcb_generic_event_t& e) { onEvent(e); });
}

bool XWindowScan::readsProperty(xcb_atom_t a) {
    if (a == XCB_ATOM_WM_NAME)
        return true;
    for (const char* name :
         {"_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_DESKTOP", "_NET_WM_WINDOW_OPACITY",
          "_GTK_FRAME_EXTENTS", "_NET_WM_NAME", "_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT"})
        if (a == x_.atom(name))
            return true;
    return false;
}

void XWindowScan::onEvent(const xcb_generic_event_t& e) {
    switch (e.response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        if (p.window != x_.root()) {
            // read anew on the next listing, with the parts read before; a window manager's own
            // bookkeeping on the window (its frame extents, allowed actions) changes nothing read
            if (auto it = props_.find(p.window); it != props_.end() && readsProperty(p.atom))
                it->second.stale = true;
        } else if (p.atom == x_.atom("_NET_SUPPORTING_WM_CHECK") && p.state == XCB_PROPERTY_DELETE) {
            x_.selectRootEvents(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY); // the window manager went
            current_ = false;
        } else if (p.atom == x_.atom("_NET_CLIENT_LIST") || p.atom == x_.atom("_NET_CLIENT_LIST_STACKING") ||
                   p.atom == x_.atom("_NET_ACTIVE_WINDOW") || p.atom == x_.atom("_NET_CURRENT_DESKTOP")) {
            current_ = false;
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto& n = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
        // a client's own configure events (a window manager's synthetic ones among them) tell
        // where it is inside its frame, which is not what is listed
        if ((e.response_type & 0x80) != 0 || n.window == x_.root())
            break;
        if (!configured(n))
            current_ = false;
        else if (!ours(n.window))
            followedMove_ = e.full_sequence;
        break;
    }
    case XCB_DESTROY_NOTIFY:
        props_.erase(reinterpret_cast<const xcb_destroy_notify_event_t&>(e).window);
        current_ = false;
        break;
    case XCB_CREATE_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
        current_ = false;
        break;
    default:
        break;
    }
}

bool XWindowScan::configured(const xcb_configure_notify_event_t& n) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](const Child& c) { return c.id == n.window; });
    if (it == children_.end())
        // a root child we do not know is one that came since the last listing; any other window
        // is no root child (a client inside its frame)
        return n.event != x_.root();
    // Stacked where it was: directly above the child below it (or at the bottom).
    const xcb_window_t below = it == children_.begin() ? xcb_window_t(XCB_WINDOW_NONE) : std::prev(it)->id;
    if (n.above_sibling != below)
        return false;
    it->x = n.x;
    it->y = n.y;
    it->width = n.width + 2.0 * n.border_width;
    it->height = n.height + 2.0 * n.border_width;
    it->overrideRedirect = n.override_redirect;
    return true;
}

XWindowScan::~XWindowScan() {
    dropCheck();
}

bool XWindowScan::ours(xcb_window_t w) const {
    const auto* setup = xcb_get_setup(x_.raw());
    return (w & ~setup->resource_id_mask) == setup->resource_id_base;
}

void XWindowScan::resolveFrames(const std::vector<xcb_window_t>& clients,
                                const std::vector<xcb_window_t>& rootChildren) {
    auto* c = x_.raw();
    std::set<xcb_window_t> tops(rootChildren.begin(), rootChildren.end());
    std::set<xcb_window_t> listed(clients.begin(), clients.end());
    std::erase_if(frames_, [&](auto& e) { return !listed.count(e.first) || !tops.count(e.second); });

    // Each round asks every unresolved client's current ancestor for its parent, all at once;
    // clients are usually one level below their frame, so one round is the rule.
    std::map<xcb_window_t, xcb_window_t> walking; // client -> window whose parent we ask for
    for (auto w : clients) {
        if (frames_.count(w))
            continue;
        if (tops.count(w))
            frames_[w] = w;
        else
            walking[w] = w;
    }
    for (int depth = 0; depth < 8 && !walking.empty(); ++depth) {
        std::vector<std::pair<xcb_window_t, xcb_query_tree_cookie_t>> asks;
        for (auto& [client, at] : walking)
            asks.emplace_back(client, xcb_query_tree(c, at));
        std::map<xcb_window_t, xcb_window_t> next;
        for (auto& [client, cookie] : asks) {
            XReply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, cookie, nullptr));
            if (!r)
                continue; // gone meanwhile
            if (tops.count(walking[client])) {
                frames_[client] = walking[client];
            } else if (r->parent == r->root || r->parent == XCB_WINDOW_NONE) {
                continue; // not below a current root child (reparented just now): skip this time
            } else if (tops.count(r->parent)) {
                frames_[client] = r->parent;
            } else {
                next[client] = r->parent;
            }
        }
        walking = std::move(next);
    }
}

void XWindowScan::readProps(std::vector<XTopLevel>& shown, Options options) {
    auto* c = x_.raw();
    const xcb_atom_t pidAtom = x_.atom("_NET_WM_PID");
    const xcb_atom_t typeAtom = x_.atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t stateAtom = x_.atom("_NET_WM_STATE");
    const xcb_atom_t wmDesktopAtom = x_.atom("_NET_WM_DESKTOP");
    const xcb_atom_t opacityAtom = x_.atom("_NET_WM_WINDOW_OPACITY");
    const xcb_atom_t shadowAtom = x_.atom("_GTK_FRAME_EXTENTS");
    const xcb_atom_t nameAtom = x_.atom("_NET_WM_NAME");
    const xcb_atom_t strutPartialAtom = x_.atom("_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t strutAtom = x_.atom("_NET_WM_STRUT");

    struct Asks {
        xcb_get_property_cookie_t pid, type, state, desktop, opacity, shadow, name, oldName, strutPartial,
            strut;
        bool titles = false, struts = false;
    };
    // the clients we know nothing (or not enough) about
    std::vector<std::size_t> unknown;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (ours(shown[i].client))
            continue;
        auto it = props_.find(shown[i].client);
        if (it == props_.end() || it->second.stale || (options.titles && !it->second.withTitle) ||
            (options.struts && !it->second.withStrut))
            unknown.push_back(i);
    }
    std::vector<Asks> asks(unknown.size());
    const std::uint32_t watch = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (std::size_t k = 0; k < unknown.size(); ++k) {
        auto w = shown[unknown[k]].client;
        auto& q = asks[k];
        // What was read for another reader of a shared listing is read again too, so that readers
        // asking for different parts do not take turns reading a client anew.
        auto known = props_.find(w);
        q.titles = options.titles || (known != props_.end() && known->second.withTitle);
        q.struts = options.struts || (known != props_.end() && known->second.withStrut);
        // watched first, so that a change after the reads below is reported
        xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &watch);
        q.pid = ask(c, w, pidAtom, 1);
        q.type = ask(c, w, typeAtom, 32);
        q.state = ask(c, w, stateAtom, 32);
        q.desktop = ask(c, w, wmDesktopAtom, 1);
        q.opacity = ask(c, w, opacityAtom, 1);
        q.shadow = ask(c, w, shadowAtom, 4);
        if (q.titles) {
            q.name = ask(c, w, nameAtom, 256);
            q.oldName = ask(c, w, XCB_ATOM_WM_NAME, 256);
        }
        if (q.struts) {
            q.strutPartial = ask(c, w, strutPartialAtom, 12);
            q.strut = ask(c, w, strutAtom, 4);
        }
    }
    std::vector<Props> fresh(unknown.size());
    for (std::size_t k = 0; k < unknown.size(); ++k) {
        auto& t = fresh[k];
        auto& q = asks[k];
        t.withTitle = q.titles;
        t.withStrut = q.struts;
        auto pid = take(c, q.pid);
        auto type = take(c, q.type);
        auto state = take(c, q.state);
        auto desktop = take(c, q.desktop);
        auto opacity = take(c, q.opacity);
        auto shadow = take(c, q.shadow);
        t.pid = cardinal(pid.get());
        if (t.pid && *t.pid == 0)
            t.pid.reset();
        t.types = cardinals(type.get());
        t.states = cardinals(state.get());
        t.desktop = cardinal(desktop.get());
        t.opacity = cardinal(opacity.get());
        if (auto v = cardinals(shadow.get()); v.size() >= 4)
            t.shadow = std::array{v[0], v[1], v[2], v[3]};
        if (q.titles) {
            auto name = take(c, q.name);
            auto oldName = take(c, q.oldName);
            t.title = text(name.get());
            if (t.title.empty())
                t.title = text(oldName.get());
        }
        if (q.struts) {
            auto partial = take(c, q.strutPartial);
            auto plain = take(c, q.strut);
            auto v = cardinals(partial.get());
            if (v.size() < 4)
                v = cardinals(plain.get());
            if (v.size() >= 4)
                t.strut = std::array{v[0], v[1], v[2], v[3]};
        }
    }

    // only when needed: the X-Resource extension knows the process of any local client
    std::vector<std::size_t> missing;
    for (std::size_t k = 0; k < fresh.size(); ++k) {
        if (!fresh[k].pid)
            missing.push_back(k);
    }
    const auto* res = xcb_get_extension_data(c, &xcb_res_id);
    if (!missing.empty() && res && res->present) {
        std::vector<xcb_res_query_client_ids_cookie_t> cookies;
        for (auto k : missing) {
            xcb_res_client_id_spec_t spec{shown[unknown[k]].client, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            cookies.push_back(xcb_res_query_client_ids(c, 1, &spec));
        }
        for (std::size_t m = 0; m < missing.size(); ++m) {
            XReply<xcb_res_query_client_ids_reply_t> r(
                xcb_res_query_client_ids_reply(c, cookies[m], nullptr));
            if (auto pid = localClientPid(r.get()))
                fresh[missing[m]].pid = pid;
        }
    }
    for (std::size_t k = 0; k < unknown.size(); ++k)
        props_[shown[unknown[k]].client] = std::move(fresh[k]);

    // what is not shown any more is read anew when it comes back
    std::set<xcb_window_t> seen;
    for (auto& t : shown)
        seen.insert(t.client);
    std::erase_if(props_, [&](auto& e) { return !seen.count(e.first); });

    for (auto& t : shown) {
        if (ours(t.client)) {
            // our own overlays: only the process matters, and it is this one
            t.pid = selfPid_;
            continue;
        }
        auto it = props_.find(t.client);
        if (it == props_.end())
            continue;
        static_cast<XClientProps&>(t) = it->second;
    }
}

std::optional<XWindowScan::Scan> XWindowScan::scan(Options options) {
    // what the server said since the last listing (read once a frame at most: a listing in a frame
    // that has read the socket already takes what that read brought)
    x_.dispatchInFrame();
    if (x_.broken())
        return std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    if (check_ && current_ && checkAnswered()) {
        // The events sent before the answers are taken in now: what is known is then what the
        // server had when it answered, unless a window moved while it did.
        x_.dispatch();
        bool movedMeanwhile =
            followedMove_ && std::int32_t(*followedMove_ - std::uint32_t(check_->tree.sequence)) >= 0;
        if (!current_ || movedMeanwhile) {
            dropCheck();
        } else {
            if (checkMatches())
                lastFull_ = check_->asked;
            else
                current_ = false;
            check_.reset();
        }
    }
    const std::chrono::duration<double> patience = std::max(fullEvery_, std::chrono::duration<double>(1));
    // a check that stays unanswered as long as a listing may go on unchecked is given up, and a
    // desktop no check could be compared with for a while is listed in full
    bool overdue = check_ ? now - check_->asked >= patience : now - lastFull_ >= 3 * patience;
    if (!current_ || fullEvery_.count() <= 0 || overdue) {
        dropCheck();
        if (!readAll())
            return std::nullopt;
        lastFull_ = now;
    } else if (!check_ && now - std::max(lastFull_, lastCheck_) >= fullEvery_) {
        // one that proved nothing is asked again only after as long
        askCheck();
    }
    Scan out;
    out.activeWindow = activeWindow_;
    out.currentDesktop = currentDesktop_;
    out.windows = shownWindows();
    readProps(out.windows, options);
    return out;
}

void XWindowScan::askCheck() {
    auto* c = x_.raw();
    const xcb_window_t root = x_.root();
    Check k;
    k.asked = std::chrono::steady_clock::now();
    lastCheck_ = k.asked;
    k.tree = xcb_query_tree(c, root);
    k.clients = ask(c, root, x_.atom("_NET_CLIENT_LIST"), maxLongs);
    k.active = ask(c, root, x_.atom("_NET_ACTIVE_WINDOW"), 1);
    k.desktop = ask(c, root, x_.atom("_NET_CURRENT_DESKTOP"), 1);
    // Our own windows are not compared (their moves are ours): nothing is asked of them.
    k.children.reserve(children_.size());
    for (const auto& child : children_)
        if (!ours(child.id))
            k.children.emplace_back(child.id, askChild(c, child.id));
    k.last = xcb_get_input_focus(c).sequence;
    check_ = std::move(k);
    x_.flush();
}

bool XWindowScan::checkAnswered() {
    if (check_->answered)
        return true;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(x_.raw(), check_->last, &reply, &error))
        return false;
    std::free(reply);
    std::free(error);
    check_->answered = true;
    return true;
}

bool XWindowScan::checkMatches() {
    auto* c = x_.raw();
    Check& k = *check_;
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, k.tree, nullptr));
    auto clients = take(c, k.clients);
    auto active = take(c, k.active);
    auto desktop = take(c, k.desktop);
    bool same = tree != nullptr;
    if (same) {
        const auto* kids = xcb_query_tree_children(tree.get());
        same = std::size_t(xcb_query_tree_children_length(tree.get())) == children_.size() &&
               std::equal(children_.begin(), children_.end(), kids,
                          [](const Child& a, xcb_window_t b) { return a.id == b; });
    }
    std::optional<xcb_window_t> activeWindow;
    if (auto a = cardinal(active.get()); a && *a != XCB_WINDOW_NONE)
        activeWindow = *a;
    same = same && activeWindow == activeWindow_ && cardinal(desktop.get()) == currentDesktop_;
    if (same) {
        auto listed = cardinals(clients.get());
        same = std::equal(listed.begin(), listed.end(), clients_.begin(), clients_.end(),
                          [](auto a, xcb_window_t b) { return a == b; });
    }
    // The children asked about are those listed last without ours, in the same order.
    std::size_t j = 0;
    for (const auto& [id, asks] : k.children) {
        XReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, asks.attributes, nullptr));
        XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, asks.geometry, nullptr));
        while (j < children_.size() && children_[j].id != id)
            ++j;
        if (!same)
            continue;
        if (j == children_.size()) {
            same = false;
            continue;
        }
        const Child& known = children_[j];
        same = a && g &&
               known.viewable ==
                   (a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) &&
               known.overrideRedirect == bool(a->override_redirect) && known.x == g->x && known.y == g->y &&
               known.width == g->width + 2.0 * g->border_width &&
               known.height == g->height + 2.0 * g->border_width;
    }
    k.children.clear();
    return same;
}

void XWindowScan::dropCheck() {
    if (!check_)
        return;
    auto* c = x_.raw();
    xcb_discard_reply(c, check_->tree.sequence);
    xcb_discard_reply(c, check_->clients.sequence);
    xcb_discard_reply(c, check_->active.sequence);
    xcb_discard_reply(c, check_->desktop.sequence);
    for (auto& [w, a] : check_->children)
        discardChild(c, a);
    if (!check_->answered)
        xcb_discard_reply(c, check_->last);
    check_.reset();
}

bool XWindowScan::readAll() {
    auto* c = x_.raw();
    const xcb_window_t root = x_.root();
    const xcb_atom_t clientListAtom = x_.atom("_NET_CLIENT_LIST");
    const xcb_atom_t activeAtom = x_.atom("_NET_ACTIVE_WINDOW");
    const xcb_atom_t desktopAtom = x_.atom("_NET_CURRENT_DESKTOP");
    // From here on every change is either in what is read now or reported after it.
    current_ = true;
    ++fullListings_;

    // ---- step 1: the stacking order and the root's properties; sent along with it, step 2 for
    // the root children of the last listing, which are nearly always the children of this one: a
    // steady desktop costs one round trip a full listing.
    auto treeCookie = xcb_query_tree(c, root);
    auto clientsCookie = ask(c, root, clientListAtom, maxLongs);
    auto activeCookie = ask(c, root, activeAtom, 1);
    auto desktopCookie = ask(c, root, desktopAtom, 1);
    std::map<xcb_window_t, ChildAsks> asked;
    for (const auto& child : children_)
        asked.emplace(child.id, askChild(c, child.id));

    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    auto clientsReply = take(c, clientsCookie);
    auto activeReply = take(c, activeCookie);
    auto desktopReply = take(c, desktopCookie);
    if (!tree) {
        for (auto& [w, a] : asked)
            discardChild(c, a);
        children_.clear();
        current_ = false;
        return false;
    }

    activeWindow_.reset();
    if (auto a = cardinal(activeReply.get()); a && *a != XCB_WINDOW_NONE)
        activeWindow_ = *a;
    currentDesktop_ = cardinal(desktopReply.get());

    const auto* kids = xcb_query_tree_children(tree.get());
    std::vector<xcb_window_t> children(kids, kids + xcb_query_tree_children_length(tree.get()));
    clients_.clear();
    for (auto v : cardinals(clientsReply.get()))
        clients_.push_back(v);

    // ---- step 2: every root child's attributes and geometry (asked now only for new children,
    // which report their changes from now on: watched before they are read); frames of new clients
    const std::uint32_t watch = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (auto w : children)
        if (!asked.count(w)) {
            if (!ours(w))
                xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &watch);
            asked.emplace(w, askChild(c, w));
        }
    resolveFrames(clients_, children);
    // the replies for children gone since the last listing are not needed
    {
        std::set<xcb_window_t> now(children.begin(), children.end());
        for (auto it = asked.begin(); it != asked.end();) {
            if (now.count(it->first)) {
                ++it;
            } else {
                discardChild(c, it->second);
                it = asked.erase(it);
            }
        }
    }

    children_.clear();
    children_.reserve(children.size());
    for (auto w : children) {
        auto& q = asked.at(w);
        XReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, q.attributes, nullptr));
        XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, q.geometry, nullptr));
        if (!a || !g)
            continue; // destroyed since the tree was read
        Child child;
        child.id = w;
        child.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        child.overrideRedirect = a->override_redirect;
        child.x = g->x;
        child.y = g->y;
        child.width = g->width + 2.0 * g->border_width;
        child.height = g->height + 2.0 * g->border_width;
        children_.push_back(child);
    }
    return true;
}

std::vector<XTopLevel> XWindowScan::shownWindows() const {
    std::map<xcb_window_t, xcb_window_t> clientOf; // frame -> client
    for (auto w : clients_) {
        if (auto it = frames_.find(w); it != frames_.end())
            clientOf.emplace(it->second, w);
    }
    // front to back: the children are bottom to top
    std::vector<XTopLevel> shown;
    for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
        if (!child->viewable)
            continue;
        XTopLevel t;
        t.frame = child->id;
        auto it = clientOf.find(child->id);
        // a root child that holds no listed client is its own client: there is no window manager,
        // or it is an override-redirect window (a menu, a tooltip, another program's overlay)
        t.client = it != clientOf.end() ? it->second : child->id;
        t.x = child->x;
        t.y = child->y;
        t.width = child->width;
        t.height = child->height;
        t.overrideRedirect = child->overrideRedirect;
        shown.push_back(std::move(t));
    }
    return shown;
}

} // namespace px
