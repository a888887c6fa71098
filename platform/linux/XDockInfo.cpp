/*
 * Picks the largest dock-type window with a usable strut from a window listing, owned or shared
 * but read through scan_ either way, and returns its edge and world rectangle.
 */
#include "platform/linux/XDockInfo.h"

namespace px {

namespace {
// A strut this thin is a panel's edge, not a dock the pets could stand on.
constexpr std::uint32_t thinnestDock = 8;
} // namespace

std::optional<DockEdge> dockEdgeOf(const std::array<std::uint32_t, 4>& strut) {
    auto [left, right, top, bottom] = strut;
    for (auto [edge, size] :
         {std::pair{DockEdge::bottom, bottom}, {DockEdge::left, left}, {DockEdge::right, right}}) {
        if (size > thinnestDock)
            return edge;
    }
    return std::nullopt;
}

// own_ is declared before scan_, so the listing exists when scan_ binds to it; swapping the two
// members would dereference an empty pointer.
XDockInfo::XDockInfo(XConnection& x) : x_(x), own_(std::make_unique<XWindowScan>(x)), scan_(*own_) {
    x_.internAtoms({"_NET_WM_WINDOW_TYPE_DOCK"});
}

// own_ stays null here, so the shared listing must outlive this object.
XDockInfo::XDockInfo(XConnection& x, XWindowScan& shared) : x_(x), scan_(shared) {
    x_.internAtoms({"_NET_WM_WINDOW_TYPE_DOCK"});
}

std::optional<DockPlacement> XDockInfo::placement() {
    auto scan = scan_.scan({.struts = true, .titles = false});
    if (!scan)
        return std::nullopt;
    const xcb_atom_t dockType = x_.atom("_NET_WM_WINDOW_TYPE_DOCK");

    std::optional<DockPlacement> best;
    double bestArea = 0;
    for (auto& t : scan->windows) {
        if (!t.hasType(dockType) || !t.strut)
            continue;
        auto edge = dockEdgeOf(*t.strut);
        if (!edge)
            continue;
        double area = t.width * t.height;
        // On equal areas the window listed earlier stays.
        if (best && area <= bestArea)
            continue;
        best = DockPlacement{*edge, x_.toWorld(t.x, t.y, t.width, t.height)};
        bestArea = area;
    }
    return best;
}

} // namespace px
