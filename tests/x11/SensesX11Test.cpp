// The monitors' X11 sources on a real server: notification banners and full-screen windows of
// other processes.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include "app/core/AppSettings.h"
#include "app/senses/QuietMonitor.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/FakeCaptureDevices.h"
#include "platform/fake/MemoryDefaults.h"
#include "platform/linux/LinuxSession.h"
#include "platform/linux/XBannerWatch.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XReply.h"
#include "platform/linux/XScreens.h"
#include "platform/linux/XWindowList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

using namespace px;
using namespace px::test;

namespace {

// A window of another process (px_test_window) with `args`, mapped.
OtherWindow otherWindow(const std::string& display, std::vector<std::string> args) {
    auto w = openOtherWindow(display, std::move(args));
    EXPECT_NE(w.id, 0u) << "no window from px_test_window";
    return w;
}

} // namespace

TEST(SensesOnX11, NotificationWindowsAreCountedWhereverTheyAre) {
    pxtest::OverlayDesktop display{"1440x900x24"};
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    auto x = XConnection::open(display.name().c_str());
    ASSERT_TRUE(x);
    ASSERT_TRUE(display.startWindowManager()) << "openbox does not manage windows";
    XBannerWatch banners(**x);
    ASSERT_EQ(banners.count(), 0);

    // An application window is no banner.
    auto app = otherWindow(display.name(), {"--geometry", "400x300+100+100", "--title", "editor"});
    // A banner the way notification daemons show it: override-redirect, outside the client list.
    auto first = otherWindow(display.name(), {"--geometry", "350x80+1060+40", "--type", "notification",
                                              "--override-redirect", "--title", "banner 1"});
    EXPECT_TRUE(eventually([&] {
        (*x)->dispatch();
        return banners.count() == 1;
    }));
    // One that the window manager manages counts too.
    auto second = otherWindow(
        display.name(), {"--geometry", "350x80+1060+140", "--type", "notification", "--title", "banner 2"});
    EXPECT_TRUE(eventually([&] {
        (*x)->dispatch();
        return banners.count() == 2;
    }));
    first.process.stop();
    EXPECT_TRUE(eventually([&] {
        (*x)->dispatch();
        return banners.count() == 1;
    }));
}

// The parameter: the window manager.
class FullScreenOnX11 : public ::testing::TestWithParam<std::string> {};

TEST_P(FullScreenOnX11, TheTopmostFullScreenWindowHidesThePetsOfItsMonitorOnlyFocusedOrNot) {
    if (!installed(GetParam()))
        GTEST_SKIP() << "no " << GetParam() << " here";
    pxtest::OverlayDesktop display{"2400x900x24"};
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    auto opened = XConnection::open(display.name().c_str());
    ASSERT_TRUE(opened);
    auto& x = **opened;
    ASSERT_TRUE(display.splitIntoTwoMonitors()) << "xrandr could not set the monitors";
    ASSERT_TRUE(display.startWindowManager(GetParam())) << GetParam() << " does not manage windows";

    XScreens screens(x);
    x.dispatch();
    ASSERT_EQ(screens.screens().size(), 2u);
    const Rect left{0, 0, 1440, 900}, right{1440, 0, 960, 900};
    EXPECT_EQ(screens.screens()[0].frame, left);
    EXPECT_EQ(screens.screens()[1].frame, right);

    XWindowList windowList(x);
    MemoryDefaults defaults;
    FakeMediaClock clock;
    VirtualMainQueue queue(&clock);
    AppSettings settings(defaults, queue);
    FakeCaptureDevices devices;
    std::vector<std::string> notes;
    FakeEnvironment environment;
    QuietMonitor monitor({devices, windowList, screens, queue, settings, environment,
                          std::int32_t(::getpid()), [&](std::string_view t) { notes.emplace_back(t); }});

    auto poll = [&] {
        x.dispatch();
        monitor.poll();
    };
    auto video =
        otherWindow(display.name(), {"--geometry", "400x300+1600+100", "--fullscreen", "--title", "video"});
    ASSERT_TRUE(eventually([&] {
        poll();
        return monitor.fullscreen() == std::vector<Rect>{right};
    })) << "covered: "
        << monitor.fullscreen().size();
    EXPECT_TRUE(monitor.hides({2000, 20})); // a pet on the floor of the right monitor
    EXPECT_FALSE(monitor.hides({700, 20})); // ... and one on the left
    EXPECT_EQ(notes, std::vector<std::string>{"fullscreen 1"});

    // The user turns to a window on the other monitor: the video loses the focus, not its place.
    auto editor = otherWindow(display.name(), {"--geometry", "500x400+200+200", "--title", "editor"});
    ASSERT_NE(editor.id, 0u);
    xcb_client_message_event_t activate{};
    activate.response_type = XCB_CLIENT_MESSAGE;
    activate.format = 32;
    activate.window = editor.id;
    activate.type = x.atom("_NET_ACTIVE_WINDOW");
    activate.data.data32[0] = 2; // from a pager: the window manager obeys at once
    xcb_send_event(x.raw(), 0, x.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&activate));
    x.flush();
    ASSERT_TRUE(eventually([&] {
        poll();
        return windowList.frontmostPid() == editor.process.pid();
    })) << "the editor did not take the focus";
    for (int i = 0; i < 5; ++i)
        poll();
    EXPECT_EQ(monitor.fullscreen(), std::vector<Rect>{right});
    EXPECT_TRUE(monitor.hides({2000, 20}));
    EXPECT_FALSE(monitor.hides({700, 20}));

    video.process.stop();
    ASSERT_TRUE(eventually([&] {
        poll();
        return monitor.fullscreen().empty();
    }));
    EXPECT_FALSE(monitor.hides({2000, 20}));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, FullScreenOnX11, ::testing::Values("openbox", "icewm"),
                         [](const auto& p) { return p.param; });

// The program as a user starts it notices a call, a banner and a full-screen window, and says once
// that it has no login manager to ask (its event log and its standard error).
TEST(SensesOnX11, TheProgramNoticesCallsBannersAndFullScreenWindows) {
    pxtest::OverlayDesktop display{"1440x900x24"};
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    auto opened = XConnection::open(display.name().c_str());
    ASSERT_TRUE(opened);
    ASSERT_TRUE(display.startWindowManager()) << "openbox does not manage windows";

    TempDir home("px-senses-home");
    writeHousehold(home.path);
    auto program = startProgram(display.name(), home.path, {"PX_FAKE_CALL=1"}, ProgramOutput::lines);
    std::vector<std::string> lines;
    ASSERT_TRUE(eventually(
        [&] {
            while (auto l = program.line(0.05)) {
                lines.push_back(*l);
                if (l->find("event loop running") != std::string::npos)
                    return true;
            }
            return false;
        },
        20));
    auto events = [&] { return debugLogText(home.path); };
    EXPECT_TRUE(eventually([&] { return events().find("EVENT call true") != std::string::npos; }));

    auto banner = otherWindow(display.name(), {"--geometry", "350x80+1060+40", "--type", "notification",
                                               "--override-redirect", "--title", "banner"});
    EXPECT_TRUE(
        eventually([&] { return events().find("EVENT notification banner (1)") != std::string::npos; }));
    auto video =
        otherWindow(display.name(), {"--geometry", "400x300+100+100", "--fullscreen", "--title", "video"});
    EXPECT_TRUE(eventually([&] { return events().find("EVENT fullscreen 1") != std::string::npos; }));
    video.process.stop();
    EXPECT_TRUE(eventually([&] { return events().find("EVENT fullscreen 0") != std::string::npos; }));

    // The login manager's answer comes on the bus, so the line can come after the loop started.
    auto said = [&] {
        while (auto l = program.line(0.05))
            lines.push_back(*l);
        return std::ranges::count_if(lines, [](const std::string& l) {
            return l.find("screen lock and sleep are not watched") != std::string::npos;
        });
    };
    EXPECT_TRUE(eventually([&] { return said() > 0; }));
    EXPECT_EQ(said(), 1);
}

// The idle time and the screen saver from the X server: the displays going dark and coming back
// reach the session as events, and input resets the idle time.
TEST(SensesOnX11, ScreenSaverAndIdleTimeFromTheServer) {
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    auto opened = XConnection::open(display.name().c_str());
    ASSERT_TRUE(opened);
    auto x = *opened;
    LinuxSession session(x, nullptr);
    std::vector<SessionEvent> seen;
    auto c = session.events().connect([&](SessionEvent e) { seen.push_back(e); });

    auto run = [&](std::vector<std::string> argv) { runOnDisplay(std::move(argv), display.name()); };
    run({"xset", "s", "activate"});
    EXPECT_TRUE(eventually([&] {
        x->dispatch();
        return seen == std::vector<SessionEvent>{SessionEvent::displaysAsleep};
    }));
    run({"xset", "s", "reset"});
    EXPECT_TRUE(eventually([&] {
        x->dispatch();
        return seen.size() == 2 && seen[1] == SessionEvent::displaysAwake;
    }));

    // Without input the idle time grows past a second ...
    EXPECT_TRUE(eventually([&] { return session.idleSeconds().value_or(0) >= 1.0; }));
    ASSERT_TRUE(session.idleSeconds());
    // ... and a move of the pointer sets it back.
    run({"xdotool", "mousemove", "200", "200"});
    EXPECT_TRUE(eventually([&] { return session.idleSeconds().value_or(99) < 1.0; }));
}
