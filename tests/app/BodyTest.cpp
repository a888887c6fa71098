/*
 * Moves one Body through a fake world, a step of 0.01 s at a time, and checks position, velocity
 * and support afterwards. Heights grow upwards; pos is the middle of the body's underside, and w
 * is the reach to either side, so a wall at 0 stops it at x = 10. Windows are replaced with
 * show(), while a changed Dock is taken in by world->refresh() before the next step. What a body
 * rests on decides how the step treats it: free bodies fall and collide, supported ones follow
 * their support or lose it.
 */
#include "app/world/Body.h"

#include "WorldFixture.h"

using namespace px;
using px::test::WorldFixture;

namespace {

// Screen F = (0, 0, 1440, 900), no Dock, w = 10, dt = 0.01.
struct BodyFixture : WorldFixture {
    static constexpr double w = 10;
    static constexpr double dt = 0.01;

    // Leaves support at its default, which has to be air for the body to fall.
    Body airborne(Point pos, Vec vel, bool bounced = false) {
        Body b;
        b.pos = pos;
        b.vel = vel;
        b.bounced = bounced;
        return b;
    }
    void step(Body& b) { b.step(dt, w, *world); }
};

} // namespace

TEST_F(BodyFixture, FallsUnderGravity) {
    auto b = airborne({500, 100}, {0, 0});
    step(b);
    // Gravity takes 2600 * 0.01 = 26 off the speed first, and the new speed then moves the body:
    // 100 - 26 * 0.01 = 99.74.
    EXPECT_DOUBLE_EQ(b.vel.dy, -26);
    EXPECT_DOUBLE_EQ(b.pos.y, 99.74);
    EXPECT_EQ(b.support, Support::air());
}

TEST_F(BodyFixture, HardLandingBouncesOnce) {
    // -574 before the step is -600 at the landing
    auto b = airborne({500, 3}, {100, -574});
    // The step would end at 3 - 6 = -3, below the floor. The bounce puts the body 0.5 above it,
    // returns a quarter of the 600 upwards and keeps 45 % of the sideways speed.
    step(b);
    EXPECT_EQ(b.support, Support::air());
    EXPECT_DOUBLE_EQ(b.pos.y, 0.5);
    EXPECT_DOUBLE_EQ(b.vel.dy, 150);
    EXPECT_DOUBLE_EQ(b.vel.dx, 45);
    EXPECT_TRUE(b.bounced);

    // the next landing rests, however fast
    b.vel.dy = -2000;
    b.pos.y = 10;
    step(b);
    EXPECT_EQ(b.support, Support::floor());
    EXPECT_EQ(b.pos.y, 0);
    EXPECT_EQ(b.vel, Vec{});
}

TEST_F(BodyFixture, SoftOrAlreadyBouncedLandingRests) {
    // -474 lands at -500, too slow for a bounce. -574 lands at -600 and rests only because the
    // bounce is used up.
    for (auto [vy, bounced] : {std::pair{-474.0, false}, std::pair{-574.0, true}}) {
        auto b = airborne({500, 3}, {100, vy}, bounced);
        step(b);
        EXPECT_EQ(b.support, Support::floor()) << vy;
        EXPECT_EQ(b.pos.y, 0) << vy;
        EXPECT_EQ(b.vel, Vec{}) << vy;
        EXPECT_FALSE(b.supportFrame) << vy;
    }
}

TEST_F(BodyFixture, ScreenSidesAreWallsUnlessAnotherScreenIsThere) {
    auto b = airborne({12, 500}, {-300, 0});
    // 12 - 3 = 9 is closer to the side than w, so x is set to 10 and the speed turns round at 40
    // %: 300 becomes 120.
    step(b);
    EXPECT_EQ(b.pos.x, 10);
    EXPECT_DOUBLE_EQ(b.vel.dx, 120);

    b = airborne({1428, 500}, {300, 0});
    step(b);
    EXPECT_EQ(b.pos.x, 1430);
    EXPECT_DOUBLE_EQ(b.vel.dx, -120);

    // A screen adjoining on the left opens that side, and the same throw passes unchanged.
    screens.list.push_back(screenAt({-1440, 0, 1440, 900}));
    b = airborne({12, 500}, {-300, 0});
    step(b);
    EXPECT_DOUBLE_EQ(b.pos.x, 9);
    EXPECT_DOUBLE_EQ(b.vel.dx, -300);
}

TEST_F(BodyFixture, RidesItsWindowAndFallsWhenItGoes) {
    show({win(1, {200, 100, 600, 300})}); // top 400, segment 206..794
    // One step falls 0.26, from 400.1 to 399.84, and so crosses the top at 400.
    auto b = airborne({500, 400.1}, {0, 0});
    step(b);
    ASSERT_EQ(b.support, Support::platform(1));
    EXPECT_EQ(b.pos.y, 400);
    EXPECT_EQ(b.supportFrame, (Rect{200, 100, 600, 300}));

    show({win(1, {230, 100, 600, 300})});
    // The body is carried by the shift between the remembered frame and the new one: 230 - 200 =
    // 30.
    step(b);
    EXPECT_EQ(b.pos.x, 530);
    EXPECT_EQ(b.support, Support::platform(1));

    show({});
    step(b);
    EXPECT_EQ(b.support, Support::air());
    // Losing the window uses up the bounce, so even the fast landing from 400 rests.
    EXPECT_TRUE(b.bounced);
    EXPECT_FALSE(b.supportFrame);
    // The fall takes about 56 steps; the limit of 100 keeps a body that never lands from hanging
    // the test.
    for (int i = 0; i < 100 && b.support == Support::air(); ++i)
        step(b);
    EXPECT_EQ(b.support, Support::floor());
    EXPECT_EQ(b.pos.y, 0);
}

TEST_F(BodyFixture, FallsWhenAWindowInFrontCoversItsSpotOrTheTopEndsUnderIt) {
    show({win(1, {200, 100, 600, 300})});
    Body b;
    b.pos = {500, 400};
    b.support = Support::platform(1);
    step(b);
    EXPECT_EQ(b.support, Support::platform(1));

    // Windows are listed front to back. Number 2 covers 450..650 across and 300..600 up, which
    // includes the spot (500, 400).
    show({win(2, {450, 300, 200, 300}), win(1, {200, 100, 600, 300})});
    step(b);
    EXPECT_EQ(b.support, Support::air());

    // carried past the end of the top
    show({win(1, {200, 100, 600, 300})});
    b = Body{};
    b.pos = {790, 400};
    b.support = Support::platform(1);
    // This step records the window's frame, from which the next one measures the shift of -20.
    step(b);
    show({win(1, {180, 100, 600, 300})});
    step(b);
    EXPECT_EQ(b.pos.x, 770);
    EXPECT_EQ(b.support, Support::platform(1));
    show({win(1, {150, 100, 600, 300})}); // segment ends at 744 now; x becomes 740
    step(b);
    EXPECT_EQ(b.support, Support::platform(1));
    show({win(1, {100, 400, 300, 300})}); // moved up and away: x 690 is past 394
    step(b);
    EXPECT_EQ(b.support, Support::air());
}

TEST_F(BodyFixture, DockIsASolidBlock) {
    bottomDock({300, 0, 840, 70});
    world->refresh();

    auto b = airborne({280, 40}, {1500, 0}); // 280 + 10 <= 301: it came from the left
    // x would become 295, with the right side at 305 inside the Dock, so it stops at 300 - 10.
    step(b);
    EXPECT_EQ(b.pos.x, 290);
    EXPECT_DOUBLE_EQ(b.vel.dx, -600);

    b = airborne({1152, 40}, {-300, 0});
    step(b);
    EXPECT_EQ(b.pos.x, 1150);
    EXPECT_DOUBLE_EQ(b.vel.dx, 120);

    // coming down from above: lands on its top
    b = airborne({700, 71}, {0, -200}, true);
    step(b);
    EXPECT_EQ(b.pos.y, 70);
    EXPECT_EQ(b.support, Support::platform(World::dockWindowID));

    // already inside (the Dock appeared around it): put on top, where it rests
    b = airborne({700, 30}, {0, 0});
    step(b);
    // A body that starts inside gets floor as its support, unlike the one above that crossed the
    // top and got the Dock's platform.
    EXPECT_EQ(b.pos.y, 70);
    EXPECT_EQ(b.support, Support::floor());
    // still rising: put on top and flies on
    b = airborne({700, 30}, {0, 100});
    step(b);
    EXPECT_EQ(b.pos.y, 70);
    EXPECT_DOUBLE_EQ(b.vel.dy, 74);
    EXPECT_EQ(b.support, Support::air());
}

TEST_F(BodyFixture, SideDocksPushItemsInsideThemOutward) {
    dockInfo.dock = DockPlacement{DockEdge::left, {0, 200, 70, 500}};
    world->refresh();
    auto b = airborne({40, 400}, {0, 0});
    // Beside a side Dock the way out is sideways, not up: 70 + 10 = 80.
    step(b);
    EXPECT_EQ(b.pos.x, 80);

    dockInfo.dock = DockPlacement{DockEdge::right, {1370, 200, 70, 500}};
    clock.advance(2);
    world->refresh();
    b = airborne({1400, 400}, {50, 0});
    step(b);
    EXPECT_EQ(b.pos.x, 1360);
    EXPECT_DOUBLE_EQ(b.vel.dx, -20);
}

TEST_F(BodyFixture, FloorFollowsTheDockAndHeldStaysPut) {
    Body b;
    b.pos = {700, 0};
    b.support = Support::floor();
    step(b);
    EXPECT_EQ(b.pos.y, 0);

    bottomDock({300, 0, 840, 70});
    world->refresh();
    // A resting body takes the new floor height within one step, up or down, without falling.
    step(b);
    EXPECT_EQ(b.pos.y, 70);

    dockInfo.dock.reset();
    clock.advance(2);
    world->refresh();
    step(b);
    EXPECT_EQ(b.pos.y, 0);

    Body held;
    held.pos = {700, 500};
    held.vel = {10, 10};
    held.support = Support::held();
    Body before = held;
    step(held);
    EXPECT_EQ(held, before);

    Body hanging;
    hanging.support = Support::hang(3);
    hanging.vel = {5, 5};
    // No window 3 exists, so the hold is lost. The speed is cleared and gravity starts only with
    // the next step.
    step(hanging);
    EXPECT_EQ(hanging.support, Support::air());
    EXPECT_TRUE(hanging.bounced);
    EXPECT_EQ(hanging.vel, Vec{});
}

TEST(SupportTest, EqualityComparesThePayloadOfTheCase) {
    EXPECT_EQ(Support::platform(3), Support::platform(3));
    EXPECT_NE(Support::platform(3), Support::platform(4));
    // The same window number under another kind of support must not compare equal.
    EXPECT_NE(Support::platform(3), Support::hang(3));
    EXPECT_EQ(Support::wall(3, WallSide::left), Support::wall(3, WallSide::left));
    EXPECT_NE(Support::wall(3, WallSide::left), Support::wall(3, WallSide::right));
    EXPECT_EQ(Support::floor(), Support::floor());
}
