#include "platform/linux/XDockInfo.h"

namespace px {

XDockInfo::XDockInfo(XConnection& x) : x_(x), scan_(x) {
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
        auto [left, right, top, bottom] = *t.strut;
        // the edge it reserves most space on, of those a dock can stand on
        std::optional<DockEdge> edge;
        std::uint32_t most = 0;
        for (auto [e, size] :
             {std::pair{DockEdge::bottom, bottom}, {DockEdge::left, left}, {DockEdge::right, right}}) {
            if (size > most) {
                edge = e;
                most = size;
            }
        }
        if (!edge)
            continue;
        double area = t.width * t.height;
        if (best && area <= bestArea)
            continue;
        best = DockPlacement{*edge, x_.toWorld(t.x, t.y, t.width, t.height)};
        bestArea = area;
    }
    return best;
}

} // namespace px
