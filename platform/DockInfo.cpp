/*
 * Turns a dock edge into its lowercase name and back; matching is exact, so "Left" gives nothing.
 */
#include "platform/DockInfo.h"

namespace px::dockEdge {

std::string toString(DockEdge e) {
    switch (e) {
    case DockEdge::bottom:
        return "bottom";
    case DockEdge::left:
        return "left";
    case DockEdge::right:
        return "right";
    }
    // Reached only when `e` holds none of the three enumerators.
    return "bottom";
}

std::optional<DockEdge> fromString(std::string_view s) {
    if (s == "bottom")
        return DockEdge::bottom;
    if (s == "left")
        return DockEdge::left;
    if (s == "right")
        return DockEdge::right;
    return std::nullopt;
}

} // namespace px::dockEdge
