// The settings window on a small screen with twice the usual density (192 dpi on 1600 x 900, half
// of it in the program's units): it opens whole inside the work area, its title bar in reach.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstring>
#include <fstream>
#include <sys/wait.h>

namespace {

using px::test::RootRect;

bool secondStartEnded(pid_t pid, double seconds) {
    return px::test::eventually(
        [&] {
            int status = 0;
            return ::waitpid(pid, &status, WNOHANG) == pid;
        },
        seconds);
}

TEST(SettingsFits, AtTwiceTheDensityOnASmallScreenTheWindowOpensWhole) {
    pxtest::OverlayDesktop display("1600x900x24");
    ASSERT_TRUE(display.ok());
    ASSERT_TRUE(display.startWindowManager());
    px::test::TempDir home{"px-settings-fits"};
    // The desktop's font density, as a user sets it for a screen of this size.
    const auto resources = home.path / "Xresources";
    std::ofstream(resources) << "Xft.dpi: 192\n";
    ASSERT_TRUE(px::test::runOnDisplay({"xrdb", "-merge", resources.string()}, display.name()));
    xcb_connection_t* c = xcb_connect(display.name().c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    px::test::writeHousehold(home.path);
    auto app = px::test::startProgram(display.name(), home.path);
    ASSERT_TRUE(px::test::eventually(
        [&] { return !px::test::readStateLines(px::test::debugLogFile(home.path)).empty(); }, 60))
        << px::test::programOutput(home.path);
    // A second start asks the first to open its settings.
    auto second = px::test::startProgram(display.name(), home.path);
    EXPECT_TRUE(secondStartEnded(second.pid(), 30)) << "the second start still runs";

    // The settings window: ours, titled "Purrmanorix", far wider than the panel.
    std::optional<RootRect> window;
    ASSERT_TRUE(px::test::eventually(
        [&] {
            for (const auto& r : px::test::viewableTitled(c, "Purrmanorix"))
                if (r.width > 1000)
                    window = r;
            return window.has_value();
        },
        30))
        << "no settings window";
    // Once the window manager has framed it and it has come to rest.
    std::optional<RootRect> frame;
    ASSERT_TRUE(px::test::eventually(
        [&] {
            std::optional<RootRect> now;
            px::test::walkWindows(c, root, [&](xcb_window_t w, int depth) {
                if (depth != 0 || now)
                    return;
                auto r = px::test::rootRect(c, w);
                // the frame around it: a top-level window holding its whole client area
                if (r && r->x <= window->x && r->y < window->y &&
                    r->x + r->width >= window->x + window->width &&
                    r->y + r->height >= window->y + window->height && r->width < 1600)
                    now = r;
            });
            const bool still =
                now && frame && now->x == frame->x && now->y == frame->y && now->height == frame->height;
            frame = now;
            for (const auto& r : px::test::viewableTitled(c, "Purrmanorix"))
                if (r.width > 1000)
                    window = r;
            return still;
        },
        15))
        << "no frame around the settings window";
    display.keepScreenshot("settings-192dpi.png");
    // Twice the size it has at the usual density, as far as the screen allows.
    EXPECT_EQ(window->width, 2 * 760);
    EXPECT_LE(window->height, 2 * 580);
    // Whole: its frame, the title bar with it, inside the screen's work area.
    std::string area = px::test::windowProperty(c, root, px::test::detail::internAtom(c, "_NET_WORKAREA"));
    ASSERT_GE(area.size(), 16u);
    std::uint32_t a[4];
    std::memcpy(a, area.data(), 16);
    EXPECT_GE(frame->x, int(a[0]));
    EXPECT_GE(frame->y, int(a[1])) << "the title bar is above the screen";
    EXPECT_LE(frame->x + frame->width, int(a[0] + a[2]));
    EXPECT_LE(frame->y + frame->height, int(a[1] + a[3])) << "the window runs off the screen's bottom";
    xcb_disconnect(c);
}

} // namespace
