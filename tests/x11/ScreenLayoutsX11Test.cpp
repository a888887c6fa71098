// Screens as users lay them out: two monitors of different heights with icewm's taskbar on the
// short one, either way round, and a monitor taken away and given back. Each monitor's floor is
// its own bottom, or the top of a bar that really stands on it.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/MemoryDefaults.h"
#include "platform/linux/LinuxMissionControl.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XDockInfo.h"
#include "platform/linux/XReply.h"
#include "platform/linux/XScreens.h"
#include "platform/linux/XWindowList.h"

#include <gtest/gtest.h>

#include <string>

using namespace px;
using namespace px::test;

namespace {

// The bottom of the work area icewm announces, in root pixels; nothing before it announces one.
std::optional<double> workAreaBottom(XConnection& x) {
    auto* c = x.raw();
    XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, x.root(), x.atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 16)
        return std::nullopt;
    auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    return double(v[1]) + v[3];
}

// A short monitor of 1280 x 720 (the primary, where icewm puts its taskbar) and a tall one of
// 1280 x 1024 beside it, on one Xvfb of 2560 x 1024. The parameter: whether the short one is on
// the right.
class MonitorsOfDifferentHeights : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!installed("icewm"))
            GTEST_SKIP() << "no icewm here";
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        ASSERT_TRUE(setShort() && setTall()) << "xrandr could not set the monitors";
        ASSERT_TRUE(runOnDisplay({"xrandr", "--output", "screen", "--primary"}, display.name()));
        auto opened = XConnection::open(display.name().c_str());
        ASSERT_TRUE(opened) << opened.error().describe();
        x = *opened;
        ASSERT_TRUE(display.startWindowManager("icewm")) << "icewm did not start";
        // icewm announces its taskbar's room a moment after it has started
        ASSERT_TRUE(eventually([&] { return workAreaBottom(*x) && *workAreaBottom(*x) < 710; }))
            << "icewm shows no taskbar on the short monitor";
        screens = std::make_unique<XScreens>(*x);
        scan = std::make_unique<XWindowScan>(*x);
        windowList = std::make_unique<XWindowList>(*x, *scan);
        dockInfo = std::make_unique<XDockInfo>(*x, *scan);
        settings.set(&SettingsValues::scale, 1.0);
        world = std::make_unique<World>(World::Collaborators{*screens, *windowList, *dockInfo, missionControl,
                                                             clock, settings, std::nullopt,
                                                             std::int32_t(::getpid())});
    }

    bool shortOnRight() const { return GetParam(); }
    int shortX() const { return shortOnRight() ? 1280 : 0; }
    int tallX() const { return shortOnRight() ? 0 : 1280; }
    bool setShort() {
        return runOnDisplay({"xrandr", "--setmonitor", "PX-SHORT",
                             "1280/340x720/190+" + std::to_string(shortX()) + "+0", "screen"},
                            display.name());
    }
    bool setTall() {
        return runOnDisplay({"xrandr", "--setmonitor", "PX-TALL",
                             "1280/340x1024/270+" + std::to_string(tallX()) + "+0", "none"},
                            display.name());
    }

    // The screens once they are `count`, read after the server's events came in.
    const std::vector<Screen>& screensWhen(std::size_t count) {
        eventually([&] {
            x->dispatch();
            return screens->screens().size() == count;
        });
        return screens->screens();
    }

    // Both monitors, each with its own floor: the taskbar's top on the short one (the primary, whose
    // bottom left is the world's origin), the bottom edge on the tall one.
    void expectOwnFloors() {
        const double bar = 720 - *workAreaBottom(*x);
        ASSERT_GT(bar, 8) << "icewm shows no taskbar";
        ASSERT_LT(bar, 100);
        const auto& all = screensWhen(2);
        ASSERT_EQ(all.size(), 2u);
        const Screen& shortOne = all[0];
        const Screen& tall = all[1];
        const double tallLeft = shortOnRight() ? -1280 : 1280;
        EXPECT_EQ(shortOne.frame, (Rect{0, 0, 1280, 720}));
        EXPECT_EQ(tall.frame, (Rect{tallLeft, -304, 1280, 1024}));
        EXPECT_EQ(shortOne.bottomPanel, bar);
        EXPECT_EQ(shortOne.visibleFrame, (Rect{0, bar, 1280, 720 - bar}));
        EXPECT_EQ(tall.bottomPanel, 0);
        EXPECT_EQ(tall.visibleFrame, tall.frame);

        world->refresh();
        EXPECT_EQ(world->floorY(640, 400), bar);
        EXPECT_EQ(world->floorY(tallLeft + 640, 400), -304);
        // a body dropped on the tall monitor falls past the short one's floor line
        auto hit = world->landing(tallLeft + 640, bar + 5, -400);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->y, -304);
        EXPECT_EQ(world->floorSegment({tallLeft + 640, -304}), (XRange{tallLeft, tallLeft + 1280}));
    }

    pxtest::OverlayDesktop display{"2560x1024x24"};
    std::shared_ptr<XConnection> x;
    std::unique_ptr<XScreens> screens;
    std::unique_ptr<XWindowScan> scan;
    std::unique_ptr<XWindowList> windowList;
    std::unique_ptr<XDockInfo> dockInfo;
    FakeMediaClock clock;
    MemoryDefaults defaults;
    VirtualMainQueue queue{&clock};
    AppSettings settings{defaults, queue};
    LinuxMissionControl missionControl;
    std::unique_ptr<World> world;
};

TEST_P(MonitorsOfDifferentHeights, EachMonitorHasTheFloorOfItsOwnBottomAgainAfterTheTallOneCameBack) {
    expectOwnFloors();

    // The tall monitor goes: the short one is left, with its taskbar.
    ASSERT_TRUE(runOnDisplay({"xrandr", "--delmonitor", "PX-TALL"}, display.name()));
    const auto& one = screensWhen(1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].frame, (Rect{0, 0, 1280, 720}));

    // It comes back where it was.
    ASSERT_TRUE(setTall());
    ASSERT_EQ(screensWhen(2).size(), 2u);
    ASSERT_TRUE(eventually([&] {
        x->dispatch();
        return workAreaBottom(*x) && *workAreaBottom(*x) < 710 && screens->screens().size() == 2 &&
               screens->screens()[0].bottomPanel > 8;
    })) << "icewm did not set its taskbar up again";
    expectOwnFloors();
    display.keepScreenshot(std::string("monitors-") + (shortOnRight() ? "short-right" : "short-left") +
                           ".png");
}

INSTANTIATE_TEST_SUITE_P(X11, MonitorsOfDifferentHeights, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "ShortOnTheRight" : "ShortOnTheLeft"; });

} // namespace
