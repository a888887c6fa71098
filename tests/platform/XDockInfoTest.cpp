// Which edge a dock window stands on, from the space it reserves.
#include "platform/linux/XDockInfo.h"

#include <gtest/gtest.h>

using namespace px;

TEST(XDockInfo, TheFirstOfBottomLeftAndRightReservingMoreThanEightPixelsIsTheEdge) {
    struct Case {
        std::array<std::uint32_t, 4> strut; // left, right, top, bottom
        std::optional<DockEdge> edge;
    };
    const std::vector<Case> cases{
        {{0, 0, 0, 48}, DockEdge::bottom},  {{0, 0, 0, 4}, std::nullopt}, // a thin panel
        {{0, 0, 0, 8}, std::nullopt},       {{0, 0, 0, 9}, DockEdge::bottom},
        {{60, 0, 0, 30}, DockEdge::bottom}, // bottom first, however wide the left side
        {{4, 60, 0, 0}, DockEdge::right},   {{9, 60, 0, 8}, DockEdge::left},
        {{0, 0, 30, 0}, std::nullopt}, // a bar on the top edge
        {{0, 0, 0, 0}, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(dockEdgeOf(cases[i].strut), cases[i].edge) << "case " << i;
}
