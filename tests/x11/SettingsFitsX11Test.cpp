// The settings window on a small screen with twice the usual density (192 dpi on 1600 x 900, half
// of it in the program's units): it opens whole inside the work area, its title bar in reach.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <sys/wait.h>

namespace {

using px::test::RootRect;

TEST(SettingsFits, AtTwiceTheDensityOnASmallScreenTheWindowOpensWhole) {
    pxtest::OverlayDesktop display("1600x900x24");
    ASSERT_TRUE(display.ok());
    ASSERT_TRUE(display.startWindowManager());
    px::test::TempDir home{"px-settings-fits"};
    // The desktop's font density, as a user sets it for a screen of this size.
    ASSERT_TRUE(px::test::setFontDensity(display.name(), home.path, 192));
    xcb_connection_t* c = xcb_connect(display.name().c_str(), nullptr);

    px::test::writeHousehold(home.path);
    auto app = px::test::startProgram(display.name(), home.path);
    ASSERT_TRUE(px::test::eventually(
        [&] { return !px::test::readStateLines(px::test::debugLogFile(home.path)).empty(); }, 60))
        << px::test::programOutput(home.path);
    // A second start asks the first to open its settings.
    auto second = px::test::startProgram(display.name(), home.path);
    EXPECT_TRUE(px::test::processEnded(second.pid(), 30)) << "the second start still runs";

    // The settings window: ours, titled "Purrmanorix", far wider than the panel.
    ASSERT_TRUE(
        px::test::eventually([&] { return px::test::wideTitled(c, "Purrmanorix", 1000).has_value(); }, 30))
        << "no settings window";
    // Once the window manager has framed it and it has come to rest.
    const auto framed = px::test::framedWindow(c, "Purrmanorix", 1000);
    ASSERT_TRUE(framed) << "no frame around the settings window";
    const RootRect& window = framed->window;
    display.keepScreenshot("settings-192dpi.png");
    // Twice the size it has at the usual density, as far as the screen allows.
    EXPECT_EQ(window.width, 2 * 760);
    EXPECT_LE(window.height, 2 * 580);
    // Whole: its frame, the title bar with it, inside the screen's work area.
    const auto area = px::test::workArea(c);
    ASSERT_TRUE(area);
    EXPECT_EQ(px::test::whereOutside(framed->frame, *area), "");
    xcb_disconnect(c);
}

} // namespace
