/*
 * Checks where the Dock is taken to be: from an override text, from a placement the system
 * reports, or as the world keeps it between refreshes. The first tests call the shape functions
 * directly with a list of screens; the later ones go through a world, where the fake Dock counts
 * how often it is measured. A world gets its override when it is made, so a test makes a new one
 * to change it.
 */
#include "WorldFixture.h"

using namespace px;
using px::test::WorldFixture;

TEST(DockShape, OverrideDescribesTheBlockOnTheFirstScreen) {
    std::vector<Screen> wide{{{0, 0, 1440, 900}, {0, 0, 1440, 875}}};
    struct Case {
        const char* value;
        std::optional<Rect> rect;
        DockEdge edge;
    };
    // The text is edge, length and thickness, with 1000 and 70 where a number is missing or
    // unusable. The block is centred along its edge: (1440 - 1000) / 2 = 220. A length of 5000 is
    // cut to the screen's 900, and a thickness of 50 puts the right block at 1440 - 50 = 1390. A
    // negative length gives no block. Centring uses the full frame, not the 875 of the second
    // rectangle: (900 - 300) / 2 = 300.
    std::vector<Case> cases = {
        {"bottom", Rect{220, 0, 1000, 70}, DockEdge::bottom},
        {"left:300", Rect{0, 300, 70, 300}, DockEdge::left},
        {"right:5000:50", Rect{1390, 0, 50, 900}, DockEdge::right},
        {"::bottom::600:", Rect{420, 0, 600, 70}, DockEdge::bottom}, // empty pieces are dropped
        {"bottom:wide:thick", Rect{220, 0, 1000, 70}, DockEdge::bottom},
        {"bottom:nan:inf", Rect{220, 0, 1000, 70}, DockEdge::bottom},
        {"top", std::nullopt, DockEdge::bottom},
        {"", std::nullopt, DockEdge::bottom},
        {":::", std::nullopt, DockEdge::bottom},
        {"Bottom", std::nullopt, DockEdge::bottom},
        {"bottom:-100", std::nullopt, DockEdge::bottom},
    };
    for (auto& c : cases) {
        auto block = DockShape::fromOverride(c.value, wide);
        // Stops the test on a mismatch, since the lines below read both values.
        ASSERT_EQ(block.has_value(), c.rect.has_value()) << c.value;
        if (!block)
            continue;
        EXPECT_EQ(block->rect, *c.rect) << c.value;
        EXPECT_EQ(block->edge, c.edge) << c.value;
        EXPECT_EQ(block->screenFrame, wide[0].frame) << c.value;
    }
    EXPECT_FALSE(DockShape::fromOverride("bottom", {}));
}

TEST(DockShape, ShownDockBelongsToTheScreenItOverlapsMostAndIsCutToIt) {
    std::vector<Screen> two{WorldFixture::screenAt({0, 0, 1440, 900}),
                            WorldFixture::screenAt({1440, 0, 1920, 1080})};
    // Of the 400 in width, 140 lie on the first screen and 260 on the second, so the second wins
    // and the block starts at its edge, 1440.
    auto block = DockShape::fromPlacement({DockEdge::bottom, {1300, 0, 400, 48}}, two);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->screenFrame, two[1].frame);
    EXPECT_EQ(block->rect, (Rect{1440, 0, 260, 48}));
    EXPECT_EQ(block->edge, DockEdge::bottom);
    // This one ends at -440 and touches neither screen.
    EXPECT_FALSE(DockShape::fromPlacement({DockEdge::left, {-500, 0, 60, 900}}, two));
}

TEST_F(WorldFixture, OverrideReplacesDetectionAndTopMeansNoDock) {
    bottomDock({300, 0, 840, 70});
    makeWorld("top");
    world->refresh();
    EXPECT_FALSE(world->dock);
    // A Dock is there to be found, but with an override it is not even measured.
    EXPECT_EQ(dockInfo.measurements, 0);

    makeWorld("left:300");
    world->refresh();
    ASSERT_TRUE(world->dock);
    EXPECT_EQ(world->dock->rect, (Rect{0, 300, 70, 300}));
    EXPECT_EQ(dockInfo.measurements, 0);
}

TEST_F(WorldFixture, DockIsMeasuredAtMostEveryTwoSeconds) {
    bottomDock({300, 0, 840, 70});
    world->refresh();
    EXPECT_EQ(dockInfo.measurements, 1);
    ASSERT_TRUE(world->dock);
    EXPECT_EQ(world->dock->rect, (Rect{300, 0, 840, 70}));

    dockInfo.dock.reset(); // hidden, but not looked at yet
    clock.advance(1.9);
    world->refresh();
    EXPECT_EQ(dockInfo.measurements, 1);
    EXPECT_TRUE(world->dock);

    // Completes exactly two seconds, which is already enough for a new measurement. The platform
    // goes together with the Dock.
    clock.advance(0.1);
    world->refresh();
    EXPECT_EQ(dockInfo.measurements, 2);
    EXPECT_FALSE(world->dock);
    EXPECT_FALSE(world->platforms.count(World::dockWindowID));
}

TEST_F(WorldFixture, DockOnFloorWhenItsBottomIsLessThanSevenTenthsOfAPetAboveTheScreenBottom) {
    Screen main = screens.list[0];
    // Set by hand, without a refresh that would measure the Dock again. For this pet the limit
    // falls between 22 and 23.
    world->dock = DockShape::Block{{300, 22, 840, 70}, DockEdge::bottom, main.frame};
    EXPECT_EQ(world->dockOnFloor(main), (Rect{300, 22, 840, 70}));
    world->dock->rect.y = 23;
    EXPECT_FALSE(world->dockOnFloor(main));

    // a side Dock reaching down to the floor counts too
    world->dock = DockShape::Block{{0, 0, 70, 900}, DockEdge::left, main.frame};
    EXPECT_TRUE(world->dockOnFloor(main));

    Screen other{{1440, 0, 1440, 900}, {1440, 0, 1440, 900}};
    // The block lies on the floor, but its frame is that of the main screen, so it does not count
    // for the other.
    world->dock = DockShape::Block{{300, 0, 840, 70}, DockEdge::bottom, main.frame};
    EXPECT_FALSE(world->dockOnFloor(other));
}
