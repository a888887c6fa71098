#include "WorldFixture.h"

using namespace px;
using px::test::WorldFixture;

namespace {
std::vector<XRange> segs(std::initializer_list<XRange> r) {
    return r;
}
} // namespace

TEST_F(WorldFixture, TopIsUsableBetweenTheFloorAndTheVisibleTop) {
    struct Case {
        const char* what;
        Rect bounds;
        std::optional<std::vector<XRange>> segments; // none: neither platform nor edge
    };
    std::vector<Case> cases = {
        {"top at 857.4", {100, 557.4, 400, 300}, segs({{106, 494}})},
        {"top at 857.5", {100, 557.5, 400, 300}, std::nullopt},
        {"top at 20", {100, -280, 400, 300}, std::nullopt},
        {"top at 20.5", {100, -279.5, 400, 300}, segs({{106, 494}})},
        {"past the left edge", {-200, 100, 600, 300}, segs({{0, 394}})},
        {"past the right edge", {1000, 100, 600, 300}, segs({{1006, 1440}})},
        {"middle past the right edge", {1200, 100, 600, 300}, std::nullopt},
        {"top above every screen", {100, 850, 400, 300}, std::nullopt},
    };
    for (auto& c : cases) {
        show({win(1, c.bounds)});
        if (!c.segments) {
            EXPECT_FALSE(world->platforms.count(1)) << c.what;
            EXPECT_FALSE(world->edges.count(1)) << c.what;
            continue;
        }
        ASSERT_TRUE(world->platforms.count(1)) << c.what;
        EXPECT_EQ(world->platforms[1].segments, *c.segments) << c.what;
        EXPECT_EQ(world->platforms[1].y, c.bounds.maxY()) << c.what;
        EXPECT_EQ(world->edges[1].segments, *c.segments) << c.what;
    }
}

TEST_F(WorldFixture, NarrowDockTopNeedsASpanLongerThanForty) {
    // Windows under 120 wide are not tracked at all; the Dock block is never filtered by size.
    bottomDock({100, 0, 52, 70});
    world->refresh();
    EXPECT_FALSE(world->platforms.count(World::dockWindowID));
    bottomDock({100, 0, 52.5, 70});
    clock.advance(2);
    world->refresh();
    EXPECT_EQ(world->platforms[World::dockWindowID].segments, segs({{106, 146.5}}));
}

TEST_F(WorldFixture, WindowsInFrontCutTheTopsBehindThem) {
    Rect b{0, 200, 1000, 300}; // top 500
    struct Case {
        const char* what;
        Rect front;
        std::vector<XRange> segments;
    };
    std::vector<Case> cases = {
        {"covering window", {300, 505, 300, 195}, segs({{6, 296}, {604, 994}})},
        {"bottom at 515 floats above", {300, 515, 300, 195}, segs({{6, 994}})},
        {"bottom at 514.3 still covers", {300, 514.3, 300, 195}, segs({{6, 296}, {604, 994}})},
        {"top at 497 is below", {300, 197, 300, 300}, segs({{6, 994}})},
        {"top at 498.5 covers", {300, 198.5, 300, 300}, segs({{6, 296}, {604, 994}})},
        {"leaves 39.9 on the left", {49.9, 300, 300, 300}, segs({{353.9, 994}})},
        {"leaves 40 on the left", {50, 300, 300, 300}, segs({{6, 46}, {354, 994}})},
        {"covers it whole", {-10, 100, 1100, 500}, {}},
    };
    for (auto& c : cases) {
        show({win(2, c.front), win(1, b)});
        if (c.segments.empty()) {
            EXPECT_FALSE(world->platforms.count(1)) << c.what;
        } else {
            ASSERT_TRUE(world->platforms.count(1)) << c.what;
            EXPECT_EQ(world->platforms[1].segments, c.segments) << c.what;
        }
        EXPECT_EQ(world->edges[1].segments, segs({{6, 994}})) << c.what; // the edge is never cut
    }
}

TEST_F(WorldFixture, DockIsTheFrontmostPlatformWithoutEdgeOrHang) {
    bottomDock({300, 0, 840, 70});
    show({win(1, {0, -229, 700, 300}),    // top 71: less than 2 above the Dock's top
          win(2, {740, -228, 700, 300}),  // top 72
          win(3, {200, 300, 600, 200})}); // far above
    ASSERT_TRUE(world->platforms.count(World::dockWindowID));
    EXPECT_EQ(world->platforms[World::dockWindowID],
              (Platform{World::dockWindowID, 70, segs({{306, 1134}})}));
    EXPECT_FALSE(world->edges.count(World::dockWindowID));
    EXPECT_FALSE(world->hangs.count(World::dockWindowID));
    EXPECT_EQ(world->platforms[1].segments, segs({{6, 296}}));
    EXPECT_EQ(world->platforms[2].segments, segs({{746, 1434}}));
    EXPECT_EQ(world->window(World::dockWindowID), (TrackedWindow{World::dockWindowID, {300, 0, 840, 70}, 0}));
    EXPECT_FALSE(std::any_of(world->windows.begin(), world->windows.end(),
                             [](auto& w) { return w.id == World::dockWindowID; }));

    // too low or too narrow: no platform of its own
    bottomDock({300, 0, 52, 70});
    clock.advance(2);
    world->refresh();
    EXPECT_FALSE(world->platforms.count(World::dockWindowID));
    bottomDock({300, 0, 840, 20});
    clock.advance(2);
    world->refresh();
    EXPECT_FALSE(world->platforms.count(World::dockWindowID));
}

TEST_F(WorldFixture, UndersideNeedsRoomBelowAndIsCutByTopsInThatRoom) {
    show({win(1, {200, 100, 600, 300}), win(2, {300, 40, 600, 200})});
    // bottom 100: hangY 71 > 12.8
    EXPECT_FALSE(world->hangs.count(2)); // bottom 40: hangY 11 <= 12.8
    ASSERT_TRUE(world->hangs.count(1));
    // window 2 is behind and its top (240) is not between hangY and the bottom: nothing cut
    EXPECT_EQ(world->hangs[1], segs({{206, 794}}));

    // a window whose top lies between hangY and the bottom takes its stretch, in front or behind
    for (bool inFront : {true, false}) {
        auto lower = win(3, {500, -100, 200, 190}); // top 90
        auto upper = win(1, {200, 100, 600, 300});
        show(inFront ? std::vector{lower, upper} : std::vector{upper, lower});
        EXPECT_EQ(world->hangs[1], segs({{206, 496}, {704, 794}})) << inFront;
    }
}

TEST_F(WorldFixture, UndersideIsCutByWindowsInFrontThatReachBelowIt) {
    show({win(2, {40, 50, 300, 300}), win(1, {0, 300, 1000, 300})});
    // window 2 in front: its bottom 50 < 302 and its top 350 > 271: cuts 36..344; 6..36 is too short
    EXPECT_EQ(world->hangs[1], segs({{344, 994}}));
    // past the right edge the underside ends at the screen edge, like the top
    show({win(1, {1000, 300, 800, 300})});
    EXPECT_EQ(world->hangs[1], segs({{1006, 1440}}));
    EXPECT_EQ(world->platforms[1].segments, segs({{1006, 1440}}));
    // no room under the visible top: hangY must stay below 875 - 32 - 4
    show({win(1, {0, 838.9, 1000, 50})});
    EXPECT_TRUE(world->hangs.count(1));
    show({win(1, {0, 868, 1000, 50})});
    EXPECT_FALSE(world->hangs.count(1));
}

TEST(WorldSubtract, CutsKeepTouchingEnds) {
    std::vector<XRange> r{{0, 100}, {200, 300}};
    EXPECT_EQ(World::subtract(r, 100, 200), r); // touches both, cuts neither
    EXPECT_EQ(World::subtract(r, 50, 250), (std::vector<XRange>{{0, 50}, {250, 300}}));
    EXPECT_EQ(World::subtract(r, -10, 400), std::vector<XRange>{});
    EXPECT_EQ(World::subtract(r, 0, 10), (std::vector<XRange>{{10, 100}, {200, 300}}));
    EXPECT_EQ(World::subtract(r, 20, 30), (std::vector<XRange>{{0, 20}, {30, 100}, {200, 300}}));
}
