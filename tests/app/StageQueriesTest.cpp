#include "WorldFixture.h"

using namespace px;
using px::test::WorldFixture;

namespace {

struct QueriesFixture : WorldFixture {
    Screen main() { return screens.list[0]; }
    // A bottom Dock standing on the main screen, set directly as a measurement would.
    void dockAt(Rect rect, DockEdge edge = DockEdge::bottom) {
        world->dock = DockShape::Block{rect, edge, main().frame};
    }
    void platform(std::uint32_t id, double y, std::vector<XRange> segments) {
        world->platforms[id] = Platform{id, y, std::move(segments)};
    }
};

} // namespace

TEST_F(QueriesFixture, FloorWithoutDock) {
    for (double x : {0.0, 700.0, 1439.9})
        EXPECT_EQ(world->floorY(x, 500), 0) << x;
    EXPECT_EQ(world->floorSegment({700, 0}), (XRange{0, 1440}));
    EXPECT_EQ(world->floorStretches(main(), 20), (std::vector<XRange>{{20, 1420}}));
    EXPECT_EQ(world->floorStretches(main(), 720), std::vector<XRange>{});
    EXPECT_EQ(world->freeFloorX(-50, 16, main()), 16);
    EXPECT_EQ(world->freeFloorX(5000, 16, main()), 1424);
}

TEST_F(QueriesFixture, FloorWithABottomDock) {
    dockAt({300, 0, 840, 70});
    EXPECT_EQ(world->floorY(300, 500), 0); // the Dock's ends are floor
    EXPECT_EQ(world->floorY(300.5, 500), 70);
    EXPECT_EQ(world->floorY(1139.5, 500), 70);
    EXPECT_EQ(world->floorY(1140, 500), 0);
    EXPECT_EQ(world->floorSegment({200, 0}), (XRange{0, 300}));
    EXPECT_EQ(world->floorSegment({1200, 0}), (XRange{1140, 1440}));
    EXPECT_EQ(world->floorSegment({700, 80}), (XRange{0, 300})); // 400 against 440
    EXPECT_EQ(world->floorSegment({300, 0}), (XRange{0, 300}));  // ends included
    EXPECT_EQ(world->floorStretches(main(), 20), (std::vector<XRange>{{20, 280}, {1160, 1420}}));
    EXPECT_EQ(world->freeFloorX(700, 16, main()), 284);  // 416 against 456
    EXPECT_EQ(world->freeFloorX(720, 16, main()), 1156); // a tie goes right
    EXPECT_EQ(world->freeFloorX(100, 16, main()), 100);  // clear of the Dock

    // a Dock reaching (almost) to a side leaves one place and one stretch
    dockAt({0.5, 0, 1000, 70});
    EXPECT_EQ(world->freeFloorX(300, 16, main()), 1016.5);
    EXPECT_EQ(world->floorSegment({10, 0}), (XRange{1000.5, 1440}));
    // a Dock as wide as the screen leaves no place: x stays as clamped, and the floor is whole
    dockAt({0, 0, 1440, 70});
    EXPECT_EQ(world->freeFloorX(300, 16, main()), 300);
    EXPECT_EQ(world->floorSegment({10, 0}), (XRange{0, 1440}));
}

TEST_F(QueriesFixture, DockThatDoesNotSitOnTheFloorIsNoFloor) {
    dockAt({300, 23, 840, 70});
    EXPECT_EQ(world->floorY(700, 500), 0);
    EXPECT_EQ(world->floorSegment({700, 0}), (XRange{0, 1440}));
    EXPECT_EQ(world->floorStretches(main(), 0), (std::vector<XRange>{{0, 1440}}));
    // a side Dock reaching the floor splits the stretches but is no floor height
    dockAt({0, 0, 70, 900}, DockEdge::left);
    EXPECT_EQ(world->floorY(30, 500), 0);
    EXPECT_EQ(world->floorSegment({30, 0}), (XRange{70, 1440}));
}

TEST_F(QueriesFixture, FloorAcrossScreens) {
    screens.list.push_back(screenAt({1440, 0, 1440, 900}));
    screens.list[1].frame.y = 100;
    EXPECT_EQ(world->floorY(1439.9, 500), 0);
    EXPECT_EQ(world->floorY(1440, 500), 100); // the boundary belongs to the right screen only

    // stacked screens with the same horizontal range
    screens.list = {screenAt({0, 0, 1440, 900}), screenAt({0, 900, 1440, 900})};
    EXPECT_EQ(world->floorY(700, 1000), 900);
    EXPECT_EQ(world->floorY(700, 500), 0); // 900 > 501
    EXPECT_EQ(world->floorY(700, 899), 900);
    EXPECT_EQ(world->floorY(700, 898.9), 0);
    // outside every column: the screen for the point
    EXPECT_EQ(world->floorY(-100, 2000), 900);
}

// A panel the window manager draws itself along the bottom (26 high on the right screen): things
// stand on its top there, and only there; a Dock standing on the floor keeps its own height.
TEST_F(QueriesFixture, FloorOnAWindowManagersOwnPanel) {
    screens.list.push_back(screenAt({1440, 0, 1440, 900}));
    screens.list[1].bottomPanel = 26;
    EXPECT_EQ(world->floorY(700, 500), 0);
    EXPECT_EQ(world->floorY(1440, 500), 26);
    EXPECT_EQ(world->floorY(2000, 10), 26); // a body below the panel's top comes up onto it
    EXPECT_EQ(world->landing(2000, 30, -5), (LandingHit{26, Support::floor()}));
    EXPECT_FALSE(world->landing(2000, 60, 30)); // not reached within the step
    EXPECT_EQ(world->floorSegment({2000, 26}), (XRange{1440, 2880}));

    screens.list[0].bottomPanel = 26;
    dockAt({300, 0, 840, 70});
    EXPECT_EQ(world->floorY(700, 500), 70);
    EXPECT_EQ(world->floorY(100, 500), 26);
}

TEST_F(QueriesFixture, LandingTakesTheHighestPlatformInTheBandOrTheFloor) {
    struct Case {
        const char* what;
        double platformY;
        double toY;
        std::optional<LandingHit> hit;
    };
    std::vector<Case> cases = {
        {"platform at 280", 280, 250, LandingHit{280, Support::platform(5)}},
        {"platform at 300.4", 300.4, 250, LandingHit{300.4, Support::platform(5)}},
        {"platform at 300.6", 300.6, 250, std::nullopt},
        {"platform below toY", 240, 250, std::nullopt},
        {"platform exactly at toY", 250, 250, LandingHit{250, Support::platform(5)}},
        {"floor reached", 300.6, -10, LandingHit{0, Support::floor()}},
        {"platform above the floor wins", 100, -10, LandingHit{100, Support::platform(5)}},
    };
    for (auto& c : cases) {
        world->platforms.clear();
        platform(5, c.platformY, {{400, 600}});
        EXPECT_EQ(world->landing(500, 300, c.toY), c.hit) << c.what;
    }
    world->platforms.clear();
    platform(5, 280, {{501, 600}});
    EXPECT_FALSE(world->landing(500, 300, 250)); // no segment holds x
    platform(6, 280, {{400, 500}});
    platform(7, 290, {{450, 460}, {480, 500}});
    EXPECT_EQ(world->landing(500, 300, 250), (LandingHit{290, Support::platform(7)}));

    // the Dock's top is a platform as high as the floor there, and wins
    world->platforms.clear();
    dockAt({300, 0, 840, 70});
    platform(World::dockWindowID, 70, {{306, 1134}});
    EXPECT_EQ(world->landing(700, 80, 60), (LandingHit{70, Support::platform(World::dockWindowID)}));
}

TEST_F(QueriesFixture, NearbyPlatformWithinTolerance) {
    platform(1, 400, {{0, 600}});
    platform(2, 430, {{0, 600}});
    EXPECT_EQ(world->nearbyPlatform(500, 410, 30), (LandingHit{400, Support::platform(1)}));
    EXPECT_EQ(world->nearbyPlatform(500, 420, 30), (LandingHit{430, Support::platform(2)}));
    EXPECT_EQ(world->nearbyPlatform(500, 415, 30), (LandingHit{400, Support::platform(1)})); // tie: first
    EXPECT_FALSE(world->nearbyPlatform(500, 300, 30));
    EXPECT_FALSE(world->nearbyPlatform(700, 410, 30));
}

TEST_F(QueriesFixture, SegmentsNearAPoint) {
    platform(1, 500, {{6, 296}, {604, 994}});
    EXPECT_EQ(world->segment(1, 450), (XRange{6, 296})); // a tie: the earlier
    EXPECT_EQ(world->segment(1, 451), (XRange{604, 994}));
    EXPECT_EQ(world->segment(1, 100), (XRange{6, 296}));
    EXPECT_FALSE(world->segment(2, 100));
    platform(3, 500, {});
    EXPECT_FALSE(world->segment(3, 100));

    EXPECT_FALSE(world->isUncovered(1, 10, 5)); // 6 + 5 > 10
    EXPECT_TRUE(world->isUncovered(1, 10, -5));
    EXPECT_TRUE(world->isUncovered(1, 11, 5));
    EXPECT_FALSE(world->isUncovered(2, 10, -100));

    world->hangs[1] = {{206, 496}, {704, 794}};
    EXPECT_EQ(world->hangSegment(1, 600), (XRange{206, 496}));
    EXPECT_EQ(world->hangSegment(1, 601), (XRange{704, 794}));
    EXPECT_FALSE(world->hangSegment(2, 600));
    world->edges[1] = Platform{1, 500, {{6, 994}}};
    EXPECT_EQ(world->edgeSegment(1), (XRange{6, 994}));
    EXPECT_FALSE(world->edgeSegment(2));
}

TEST_F(QueriesFixture, WindowLookupAnswersForTheDock) {
    EXPECT_FALSE(world->window(World::dockWindowID));
    dockAt({300, 0, 840, 70});
    auto d = world->window(World::dockWindowID);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pid, 0);
    EXPECT_EQ(d->frame, (Rect{300, 0, 840, 70}));

    show({win(9, {0, 600, 400, 200}), win(9, {500, 100, 400, 200})});
    EXPECT_EQ(world->window(9)->frame.x, 0); // the first with that number
    EXPECT_FALSE(world->window(10));
}
