#include "OverlayDesktop.h"

#include "platform/linux/XConnection.h"
#include "platform/linux/XPointer.h"
#include "platform/linux/XScreens.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace px;

TEST(XPointer, LocationInWorldCoordinatesAndTheButtonsHeld) {
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok());
    auto opened = XConnection::open(display.name().c_str());
    ASSERT_TRUE(opened.has_value());
    auto conn = *opened;
    XPointer pointer(*conn);

    ASSERT_EQ(display.xdotool("mousemove --sync 100 200"), 0);
    auto s = pointer.state();
    // Root pixel (100, 200) of an 800-high screen: the world point at its centre.
    EXPECT_EQ(s.location, (Point{100.5, 800 - 200 - 0.5}));
    EXPECT_EQ(s.buttons, 0u);
    EXPECT_FALSE(pointer.leftButtonDown());

    display.xdotool("mousedown 1");
    EXPECT_EQ(pointer.state().buttons, PointerState::left);
    EXPECT_TRUE(pointer.leftButtonDown());
    display.xdotool("mousedown 3");
    EXPECT_EQ(pointer.state().buttons, PointerState::left | PointerState::right);
    display.xdotool("mouseup 1 mouseup 3 mousemove --sync 0 799");
    s = pointer.state();
    EXPECT_EQ(s.buttons, 0u);
    EXPECT_EQ(s.location, (Point{0.5, 0.5})); // bottom-left pixel

    // Asked ahead (at the end of a frame): the next call answers with the state of that moment,
    // the one after it with the state of its own.
    pointer.askAhead();
    conn->flush();
    display.xdotool("mousemove --sync 300 400");
    EXPECT_EQ(pointer.state().location, (Point{0.5, 0.5}));
    EXPECT_EQ(pointer.state().location, (Point{300.5, 399.5}));

    // The same when asked on the process's connection (while the frames read its events); a
    // question asked on one connection is answered from it after a switch to the other.
    for (bool shared : {true, false}) {
        pointer.askOnSharedConnection(shared);
        display.xdotool("mousemove --sync 10 20");
        pointer.askAhead();
        conn->flush();
        pointer.askOnSharedConnection(!shared);
        display.xdotool("mousemove --sync 30 40");
        EXPECT_EQ(pointer.state().location, (Point{10.5, 779.5})) << shared;
        EXPECT_EQ(pointer.state().location, (Point{30.5, 759.5})) << shared;
    }
}

// Xvfb's modes carry no timing: the screens fall back to 60.
TEST(XScreens, RefreshRateWithoutModeTimingIsSixty) {
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok());
    auto opened = XConnection::open(display.name().c_str());
    ASSERT_TRUE(opened.has_value());
    XScreens screens(**opened);
    ASSERT_FALSE(screens.screens().empty());
    EXPECT_EQ(screens.screens().front().maxRefreshRate, 60);
}
