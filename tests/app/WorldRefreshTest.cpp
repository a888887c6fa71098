/*
 * Checks how a refresh turns the listed windows into the world's tracked windows, and when it
 * holds on to the old picture instead. Most tests put windows into the fake list with show, move
 * the fake clock by hand, and compare the world's windows, freeze time and trustNext. Steps within
 * a test build on each other, since a refresh compares the new list with the windows kept from the
 * last one. The last two tests turn to the active window and to finding the screen for a point.
 */
#include "WorldFixture.h"

using namespace px;
using px::test::WorldFixture;

namespace {

struct Filter {
    const char* what;
    WindowInfo info;
    bool tracked;
};

WindowInfo with(WindowInfo w, auto change) {
    change(w);
    return w;
}

} // namespace

TEST_F(WorldFixture, TracksOnlyOrdinaryVisibleWindowsOfOtherProcessesLargeEnough) {
    auto base = win(1, {100, 100, 400, 300});
    // The limits themselves still count: 120 by 50 and alpha 0.3 are tracked, one step below is
    // not. NaN fails every ordered comparison, so it gets a case of its own, as do a missing
    // owner, layer, number and bounds.
    std::vector<Filter> cases = {
        {"plain window", base, true},
        {"119 wide", with(base, [](auto& w) { w.bounds->width = 119; }), false},
        {"49 high", with(base, [](auto& w) { w.bounds->height = 49; }), false},
        {"120 by 50",
         with(base,
              [](auto& w) {
                  w.bounds = Rect{10, 10, 120, 50};
              }),
         true},
        {"alpha 0.29", with(base, [](auto& w) { w.alpha = 0.29; }), false},
        {"alpha 0.3", with(base, [](auto& w) { w.alpha = 0.3; }), true},
        {"alpha NaN", with(base, [](auto& w) { w.alpha = std::nan(""); }), false},
        {"own process", with(base, [](auto& w) { w.pid = WorldFixture::myPID; }), false},
        {"no owner", with(base, [](auto& w) { w.pid.reset(); }), false},
        {"no layer", with(base, [](auto& w) { w.layer.reset(); }), false},
        {"dock layer", with(base, [](auto& w) { w.layer = WindowInfo::dockLayer; }), false},
        {"no number", with(base, [](auto& w) { w.id.reset(); }), false},
        {"no bounds", with(base, [](auto& w) { w.bounds.reset(); }), false},
    };
    for (auto& c : cases) {
        show({c.info});
        EXPECT_EQ(world->windows.size(), c.tracked ? 1u : 0u) << c.what;
    }
}

TEST_F(WorldFixture, KeepsTheListOrderAndTheFramesAsListed) {
    // Number 7 is listed before 3, so sorting by number would show up here. The first window takes
    // the fake's default owner, the second belongs to process 90.
    show({win(7, {0, 600, 400, 300}), win(3, {50, 50, 500, 500}, 90)});
    ASSERT_EQ(world->windows.size(), 2u);
    EXPECT_EQ(world->windows[0], (TrackedWindow{7, {0, 600, 400, 300}, otherPID}));
    EXPECT_EQ(world->windows[1], (TrackedWindow{3, {50, 50, 500, 500}, 90}));
}

TEST_F(WorldFixture, NoListChangesNothing) {
    show({win(1, {100, 100, 400, 300})});
    auto platforms = world->platforms;
    windowList.available = false;
    // With the list emptied as well, a refresh that read it although available is false would end
    // with no windows instead of one.
    windowList.windows.clear();
    clock.advance(1);
    world->refresh();
    EXPECT_EQ(world->windows.size(), 1u);
    EXPECT_EQ(world->platforms, platforms);
}

TEST_F(WorldFixture, MissionControlFreezesOnlyOnceWindowsMove) {
    show({win(1, {100, 100, 400, 300}), win(2, {600, 100, 400, 300})});
    missionControl.open = true;

    // reported, but nothing moved: an ordinary refresh
    clock.advance(0.1);
    show({win(1, {100, 100, 400, 300}), win(2, {600, 100, 400, 300}), win(3, {200, 500, 300, 200})});
    EXPECT_FALSE(world->inExpose);
    EXPECT_EQ(world->windows.size(), 3u);

    // a frame changes while it shows: frozen for 0.7 s with the old picture
    clock.advance(0.1);
    double t = clock.now();
    show({win(1, {300, 300, 200, 150}), win(2, {600, 100, 400, 300})});
    EXPECT_TRUE(world->inExpose);
    EXPECT_TRUE(world->trustNext);
    EXPECT_DOUBLE_EQ(world->frozenUntil, t + 0.7);
    EXPECT_EQ(world->windows.size(), 3u);
    EXPECT_EQ(world->windows[0].frame, (Rect{100, 100, 400, 300}));

    // still showing later: every refresh pushes the freeze on, even with nothing moving
    clock.advance(2);
    // The first freeze ran out 1.3 s ago; it is the open Mission Control that keeps the old three
    // windows in place.
    world->refresh();
    EXPECT_DOUBLE_EQ(world->frozenUntil, clock.now() + 0.7);
    EXPECT_EQ(world->windows.size(), 3u);

    // closed: the rest of the freeze still has to pass
    missionControl.open = false;
    clock.advance(0.5);
    // The last push was 0.5 s ago, so 0.2 s of the freeze are left and the new list is not taken
    // yet, although inExpose is already false. The next step, at 0.75 s, is past the 0.7 s and
    // takes the one window.
    show({win(1, {100, 100, 400, 300})});
    EXPECT_FALSE(world->inExpose);
    EXPECT_EQ(world->windows.size(), 3u);

    clock.advance(0.25);
    world->refresh();
    EXPECT_EQ(world->windows.size(), 1u);
    EXPECT_FALSE(world->trustNext);
}

TEST_F(WorldFixture, ShrinkAnimationFreezesWhenAtLeastHalfOfTwoOrMoreWindowsShrink) {
    // Scales the first three windows by f and leaves the fourth alone, so with 0.5 three of four
    // shrink, more than the half needed.
    auto four = [](double f) {
        return std::vector<WindowInfo>{win(1, {0, 0, 400 * f, 300 * f}), win(2, {500, 0, 400 * f, 300 * f}),
                                       win(3, {0, 400, 400 * f, 300 * f}), win(4, {500, 400, 400, 300})};
    };
    show(four(1));
    clock.advance(0.1);
    double t = clock.now();
    show(four(0.5));
    EXPECT_DOUBLE_EQ(world->frozenUntil, t + 0.6);
    EXPECT_TRUE(world->trustNext);
    EXPECT_EQ(world->windows[0].frame.width, 400);

    // 0.59 s is still inside the 0.6 s, and 0.61 s is past it. Without trustNext the same drop
    // from 400 to 200 would count as a new shrink and freeze again.
    clock.advance(0.59);
    world->refresh();
    EXPECT_EQ(world->windows[0].frame.width, 400);

    // after the freeze the shrunk frames are taken without another freeze
    clock.advance(0.02);
    world->refresh();
    EXPECT_EQ(world->windows[0].frame.width, 200);
    EXPECT_FALSE(world->trustNext);
}

TEST_F(WorldFixture, ShrinkingThatDoesNotFreeze) {
    struct Case {
        const char* what;
        std::vector<WindowInfo> before, after;
    };
    // f is 1 for the first windows, as many as shrinking says, which are scaled by wf and hf, and
    // 0 for the rest, which keep 400 by 300.
    auto row = [](int n, int shrinking, double wf, double hf) {
        std::vector<WindowInfo> v;
        for (int i = 0; i < n; ++i) {
            double f = i < shrinking;
            v.push_back(win(std::uint32_t(i + 1), {i * 100.0, 100, 400 * (f ? wf : 1), 300 * (f ? hf : 1)}));
        }
        return v;
    };
    // Each case misses one condition: a single window, two of five (40 percent), height unchanged,
    // and height 276 of 300, which is 0.92 and not yet small enough.
    std::vector<Case> cases = {
        {"one of one", row(1, 0, 1, 1), row(1, 1, 0.5, 0.5)},
        {"two of five", row(5, 0, 1, 1), row(5, 2, 0.5, 0.5)},
        {"width only", row(4, 0, 1, 1), row(4, 4, 0.5, 1)},
        {"just under 0.92 is not enough in height", row(2, 0, 1, 1), row(2, 2, 0.5, 0.92)},
    };
    for (auto& c : cases) {
        makeWorld();
        show(c.before);
        clock.advance(0.1);
        show(c.after);
        EXPECT_LT(world->frozenUntil, clock.now()) << c.what;
        EXPECT_EQ(world->windows[0].frame, *c.after[0].bounds) << c.what;
    }
}

TEST_F(WorldFixture, OnlyFramesThatChangeCountAsMovement) {
    show({win(1, {100, 100, 400, 300})});
    EXPECT_EQ(world->lastMove, 0);
    clock.advance(0.1);
    show({win(1, {100, 100, 400, 300}), win(2, {600, 100, 400, 300})});
    EXPECT_EQ(world->lastMove, 0); // a new window is no movement
    clock.advance(0.1);
    show({win(1, {101, 100, 400, 300}), win(2, {600, 100, 400, 300})});
    EXPECT_DOUBLE_EQ(world->lastMove, clock.now());
    double moved = clock.now();
    clock.advance(0.1);
    show({win(2, {600, 100, 400, 300})}); // one goes away
    EXPECT_DOUBLE_EQ(world->lastMove, moved);
}

TEST_F(WorldFixture, ActiveWindowIsTheFrontmostApplicationsFirstWindowWithAPlatform) {
    // frontmost is a process ID, matched against the window's owner. Window 1 is its first but
    // ends at 880, above the visible frame's 875; window 2 has another owner; so 3 wins, and 4
    // comes later in the list.
    windowList.frontmost = 90;
    show({win(1, {0, 0, 300, 880}, 90), // its top reaches above the usable limit: no platform
          win(2, {400, 100, 300, 300}, otherPID), win(3, {800, 100, 300, 300}, 90),
          win(4, {800, 500, 300, 200}, 90)});
    EXPECT_FALSE(world->platforms.count(1));
    EXPECT_EQ(world->activeWindowID, 3u);

    windowList.frontmost = 55;
    world->refresh();
    EXPECT_FALSE(world->activeWindowID);
    windowList.frontmost.reset();
    world->refresh();
    EXPECT_FALSE(world->activeWindowID);
}

TEST_F(WorldFixture, ScreenForAPointOutsideEveryScreen) {
    screens.list = {Screen{{0, 0, 1440, 900}, {0, 0, 1440, 875}},
                    Screen{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}}};
    // (2000, 1500) is 420 above the right screen, while the left one is 560 to the side and 600
    // below.
    EXPECT_EQ(world->screenFor({2000, 1500}).frame.minX(), 1440); // above the right screen, in its column
    EXPECT_EQ(world->screenFor({500, 950}).frame.minX(), 0);
    EXPECT_EQ(world->screenFor({1440, 500}).frame.minX(), 1440); // the shared edge belongs to the right
    EXPECT_EQ(world->screenFor({-100, -50}).frame.minX(), 0);    // below and left of both: the nearer
    EXPECT_EQ(world->screenFor({3500, -10}).frame.minX(), 1440);
    EXPECT_FALSE(world->screen(Point{-1, 10}));

    // stacked screens of equal distance: the earlier one wins
    screens.list = {screenAt({0, 0, 100, 100}), screenAt({0, 200, 100, 100})};
    // Both screens are 50 away: the lower one ends at 100, the upper one starts at 200. The next
    // point is also 50 to the side of both.
    EXPECT_EQ(world->screenFor({50, 150}).frame.minY(), 0);
    EXPECT_EQ(world->screenFor({150, 150}).frame.minY(), 0);

    screens.list.clear();
    EXPECT_EQ(world->screenFor({1, 1}).frame, Rect{});
}
