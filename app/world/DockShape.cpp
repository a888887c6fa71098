/*
 * Works out which rectangle the Dock blocks, either from an override text or from the placement
 * the system reports. The update method picks the source, with the override first, and keeps the
 * result until the next measurement is due. Both sources yield a block tied to one screen, or
 * nothing.
 */
#include "app/world/DockShape.h"

#include "kit/core/Numbers.h"

#include <algorithm>
#include <cmath>

namespace px {

namespace {

// A piece of the override read as a number; anything else (text, NaN, infinity) is not one.
std::optional<double> number(const std::vector<std::string_view>& pieces, std::size_t i) {
    if (i >= pieces.size())
        return std::nullopt;
    auto v = num::parseDouble(pieces[i]);
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

// Start and end run along the edge, x for the bottom and y for the sides; thickness points into
// the screen.
Rect rectFor(DockEdge edge, double start, double end, double thickness, const Rect& f) {
    switch (edge) {
    case DockEdge::bottom:
        return {start, f.minY(), end - start, thickness};
    case DockEdge::left:
        return {f.minX(), start, thickness, end - start};
    case DockEdge::right:
        return {f.maxX() - thickness, start, thickness, end - start};
    }
    return {};
}

} // namespace

const std::optional<DockShape::Block>& DockShape::update(double now, const std::vector<Screen>& screens,
                                                         DockInfo& info,
                                                         const std::optional<std::string>& override) {
    // An absent block is reused as well, so a Dock that appears is noticed only at the next
    // measurement.
    if (lastCheck && now - *lastCheck < interval)
        return cached;
    lastCheck = now;
    if (override) {
        cached = fromOverride(*override, screens);
    } else if (auto placement = info.placement()) {
        cached = fromPlacement(*placement, screens);
    } else {
        cached.reset();
    }
    return cached;
}

std::optional<DockShape::Block> DockShape::fromOverride(std::string_view value,
                                                        const std::vector<Screen>& screens) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= value.size()) {
        auto end = value.find(':', start);
        if (end == std::string_view::npos)
            end = value.size();
        // Empty pieces are dropped, so later ones move up: "left::50" has a length of 50, not a
        // thickness.
        if (end > start)
            pieces.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.empty() || screens.empty())
        return std::nullopt;
    auto edge = dockEdge::fromString(pieces[0]);
    if (!edge)
        return std::nullopt;
    // A missing or unreadable number falls back to its default.
    double length = number(pieces, 1).value_or(1000);
    double thickness = number(pieces, 2).value_or(70);
    // A negative size describes no rectangle at all: no Dock rather than one turned inside out.
    if (length < 0 || thickness < 0)
        return std::nullopt;

    const Rect& f = screens.front().frame;
    bool bottom = *edge == DockEdge::bottom;
    double lo = bottom ? f.minX() : f.minY();
    double hi = bottom ? f.maxX() : f.maxY();
    double mid = (lo + hi) / 2;
    // The block is centred on its edge and cut to its length. On a screen from y = 0 to 1080,
    // "left:300" spans 390 to 690, while "right:5000:50" gets a half of 540 and fills the edge.
    double half = std::min(hi - lo, length) / 2;
    return Block{rectFor(*edge, mid - half, mid + half, thickness, f), *edge, f};
}

std::optional<DockShape::Block> DockShape::fromPlacement(const DockPlacement& placement,
                                                         const std::vector<Screen>& screens) {
    const Screen* best = nullptr;
    double bestArea = 0;
    for (auto& s : screens) {
        Rect common = s.frame.intersection(placement.rect);
        double area = common.width * common.height;
        // The strict comparison from 0 demands a positive shared area, and on a tie the earlier
        // screen stays.
        if (area > bestArea) {
            best = &s;
            bestArea = area;
        }
    }
    if (!best)
        return std::nullopt;
    return Block{best->frame.intersection(placement.rect), placement.edge, best->frame};
}

} // namespace px
