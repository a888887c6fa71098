#include "OverlayDesktop.h"

#include "platform/linux/XConnection.h"
#include "platform/linux/XPointer.h"
#include "platform/linux/XScreens.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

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
    // the one after it with the state of its own. The moves are the user's (relative, through
    // XTEST), which the pointer hears of as raw events.
    pointer.askAhead();
    conn->flush();
    ASSERT_EQ(display.xdotool("mousemove_relative --sync 300 -399"), 0);
    EXPECT_EQ(pointer.state().location, (Point{0.5, 0.5}));
    EXPECT_EQ(pointer.state().location, (Point{300.5, 399.5}));

    // The same when asked on the process's connection (while the frames read its events); a
    // question asked on one connection is answered from it after a switch to the other.
    for (bool shared : {true, false}) {
        pointer.askOnSharedConnection(shared);
        display.xdotool("mousemove --sync 10 20 mousemove_relative --sync 1 1");
        pointer.askAhead();
        conn->flush();
        pointer.askOnSharedConnection(!shared);
        display.xdotool("mousemove_relative --sync 20 20");
        EXPECT_EQ(pointer.state().location, (Point{11.5, 778.5})) << shared;
        EXPECT_EQ(pointer.state().location, (Point{31.5, 758.5})) << shared;
    }

    // While the frames read the process's connection the raw events come on it. A pointer that
    // did not move asks the server nothing (the next request's number follows the last one's);
    // a move handed on by the frame's read is asked for.
    pointer.askOnSharedConnection(true);
    pointer.state(); // the switch itself asks once
    auto* c = conn->raw();
    auto noRequest = [c] {
        auto cookie = xcb_get_input_focus(c);
        xcb_discard_reply(c, cookie.sequence);
        return cookie.sequence;
    };
    const unsigned before = noRequest();
    pointer.state();
    pointer.askAhead();
    pointer.state();
    EXPECT_EQ(noRequest(), before + 1);
    ASSERT_EQ(display.xdotool("mousemove_relative --sync 5 5"), 0);
    conn->dispatch();
    EXPECT_EQ(pointer.state().location, (Point{36.5, 753.5}));
    pointer.askOnSharedConnection(false);

    // A warp (another program setting the pointer) makes no raw event, and over no window of
    // ours no other event of ours either: it is seen within a moment all the same.
    pointer.state();
    ASSERT_EQ(display.xdotool("mousemove --sync 700 100"), 0);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pointer.state().location != Point{700.5, 699.5} && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(pointer.state().location, (Point{700.5, 699.5}));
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
