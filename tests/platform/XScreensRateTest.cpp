/*
 * Feeds hand-built data to two static functions of XScreens, so the tests themselves open no
 * display. One turns the timing of a RandR mode into a refresh rate, or into nothing when timing
 * is missing. The other takes the monitors, the window manager's work area and the windows that
 * keep room, and gives the room on each monitor's edges.
 */
#include "platform/linux/XScreens.h"

#include <gtest/gtest.h>

using namespace px;

TEST(XScreens, RefreshRateOfAModeCountsFieldsAndDoubledLines) {
    auto mode = [](std::uint32_t clock, std::uint16_t htotal, std::uint16_t vtotal, std::uint32_t flags = 0) {
        xcb_randr_mode_info_t m{};
        m.dot_clock = clock;
        m.htotal = htotal;
        m.vtotal = vtotal;
        m.mode_flags = flags;
        return m;
    };
    // 1920x1080 at 60 Hz (CEA timing), at 144 Hz, interlaced 1080i, and 320x200 doubled to 400 lines
    EXPECT_NEAR(*XScreens::refreshRate(mode(148'500'000, 2200, 1125)), 60.0, 1e-9);
    // Clock over total pixels: 325080000 / (2080 * 1085) is about 144.045, hence the wider
    // tolerance.
    EXPECT_NEAR(*XScreens::refreshRate(mode(325'080'000, 2080, 1085)), 144.05, 0.01);
    // 74250000 / (2200 * 1125) is 30 whole frames, but each interlaced frame is sent as two
    // fields, so 60 is expected.
    EXPECT_NEAR(*XScreens::refreshRate(mode(74'250'000, 2200, 1125, XCB_RANDR_MODE_FLAG_INTERLACE)), 60.0,
                1e-9);
    // Every line is scanned out twice, so 12587500 / (400 * 262) = 120.11 is halved.
    EXPECT_NEAR(*XScreens::refreshRate(mode(12'587'500, 400, 262, XCB_RANDR_MODE_FLAG_DOUBLE_SCAN)), 60.06,
                0.01);
    // A virtual server's mode without timing.
    EXPECT_FALSE(XScreens::refreshRate(mode(0, 0, 0)));
    // One zero total is enough for no result, as the divisor would be zero.
    EXPECT_FALSE(XScreens::refreshRate(mode(148'500'000, 0, 1125)));
}

// Two monitors side by side on a root of 2560 x 1024: a short one (1280 x 720) on the right and a
// tall one (1280 x 1024) on the left. The window manager's one work area is cut wherever any
// monitor's panel keeps room; each monitor keeps only what stands on it.
TEST(XScreens, EachMonitorKeepsTheRoomOfThePanelsStandingOnIt) {
    // The bottoms lie at 720 and 1024, so a work area ending at 694 leaves out 26 rows of the
    // first and 330 of the second. Expected rooms follow this order, not left to right.
    const std::vector<RootBox> monitors{{1280, 0, 1280, 720}, {0, 0, 1280, 1024}};
    const RootBox wholeRoot{0, 0, 2560, 1024};
    auto client = [](RootBox box, int edge) {
        EdgeKeeper k{box, false, {}};
        k.edges[std::size_t(edge)] = true;
        return k;
    };
    auto bar = [](RootBox box) { return EdgeKeeper{box, true, {}}; };
    constexpr int top = 2, bottom = 3;
    // The last number repeats the room when a bar or nothing visible accounts for it, and is 0
    // when a client does.
    auto bottomOnly = [](double room, double panel) { return EdgeRoom{0, 0, 0, room, panel}; };
    struct Case {
        const char* what;
        std::optional<RootBox> workArea;
        std::vector<EdgeKeeper> keepers;
        std::vector<EdgeRoom> rooms;
    };
    const Case cases[] = {
        {"the window manager's own bar on the short monitor (icewm's taskbar)",
         RootBox{0, 0, 2560, 694},
         {bar({1280, 694, 1280, 26})},
         {bottomOnly(26, 26), bottomOnly(0, 0)}},
        {"a menu the window manager opens above its bar keeps nothing",
         RootBox{0, 0, 2560, 694},
         {bar({1280, 694, 1280, 26}), bar({1300, 400, 200, 294})},
         {bottomOnly(26, 26), bottomOnly(0, 0)}},
        {"a dock client on the short monitor: the Dock's room, no bar",
         RootBox{0, 0, 2560, 672},
         {client({1500, 672, 800, 48}, bottom)},
         {bottomOnly(48, 0), bottomOnly(0, 0)}},
        {"a dock client in front of a lower bar of the window manager",
         RootBox{0, 0, 2560, 672},
         {client({1500, 672, 800, 48}, bottom), bar({1280, 694, 1280, 26})},
         {bottomOnly(48, 0), bottomOnly(0, 0)}},
        {"a panel along the top of the tall monitor",
         RootBox{0, 30, 2560, 664},
         {client({0, 0, 1280, 30}, top), bar({1280, 694, 1280, 26})},
         {bottomOnly(26, 26), EdgeRoom{0, 0, 30, 0, 0}}},
        {"a gap nothing we can see keeps counts on every monitor",
         RootBox{0, 0, 2560, 694},
         {},
         {bottomOnly(26, 26), bottomOnly(330, 330)}},
        {"no work area: nothing is kept", std::nullopt, {bar({1280, 694, 1280, 26})}, {{}, {}}},
        {"a bar reaching further than the work area leaves out keeps only that",
         wholeRoot,
         {bar({1280, 694, 1280, 26})},
         {bottomOnly(0, 0), bottomOnly(0, 0)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XScreens::roomOnEdges(monitors, c.workArea, c.keepers), c.rooms) << c.what;
}
