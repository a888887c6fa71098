// The desktops the X11 tests build for themselves: what they promise once they say they are up.
#include "TestDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace px::test;

TEST(TestDesktop, AWindowMappedAsSoonAsTheWindowManagerIsUpGetsManaged) {
    XvfbServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    ChildProcess wm;
    ASSERT_TRUE(startWindowManager(wm, server.display())) << "openbox did not start";

    // No other event follows the map request: a window manager not yet serving would never see it.
    xcb_connection_t* c = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 100, 100, 200, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, w);
    xcb_flush(c);
    EXPECT_TRUE(eventually([&] { return !detail::atTopLevel(c, w, screen->root); }, 3))
        << "the window manager never took the window into a frame";
    xcb_disconnect(c);
}
