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
    EXPECT_NEAR(*XScreens::refreshRate(mode(325'080'000, 2080, 1085)), 144.05, 0.01);
    EXPECT_NEAR(*XScreens::refreshRate(mode(74'250'000, 2200, 1125, XCB_RANDR_MODE_FLAG_INTERLACE)), 60.0,
                1e-9);
    EXPECT_NEAR(*XScreens::refreshRate(mode(12'587'500, 400, 262, XCB_RANDR_MODE_FLAG_DOUBLE_SCAN)), 60.06,
                0.01);
    // A virtual server's mode without timing.
    EXPECT_FALSE(XScreens::refreshRate(mode(0, 0, 0)));
    EXPECT_FALSE(XScreens::refreshRate(mode(148'500'000, 0, 1125)));
}
