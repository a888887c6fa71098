#include "OverlayDesktop.h"

#include "platform/linux/XConnection.h"
#include "platform/linux/XScreens.h"

#include <gtest/gtest.h>
#include <xcb/shape.h>

#include <cstdlib>
#include <string>

using namespace px;
using px::test::eventually;
using px::test::runOnDisplay;

TEST(XConnection, OpensSharesAtomsAndConvertsToWorld) {
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok());
    ::setenv("DISPLAY", display.name().c_str(), 1);
    auto conn = XConnection::shared();
    ASSERT_TRUE(conn) << "no X server on DISPLAY";
    EXPECT_EQ(conn, XConnection::shared());
    EXPECT_GE(conn->fd(), 0);

    conn->internAtoms({"_NET_WM_NAME", "UTF8_STRING"});
    xcb_atom_t a = conn->atom("_NET_WM_NAME");
    EXPECT_NE(a, XCB_ATOM_NONE);
    EXPECT_EQ(a, conn->atom("_NET_WM_NAME"));

    auto m = conn->primaryMonitor();
    ASSERT_GT(m.width, 0);
    ASSERT_GT(m.height, 0);
    // A window 10 px below the monitor's top edge, 20 high: its world bottom is H - 30.
    Rect w = conn->toWorld(m.x + 5, m.y + 10, 40, 20);
    EXPECT_EQ(w, (Rect{5, double(m.height) - 30, 40, 20}));
    Point o = conn->rootOrigin(w);
    EXPECT_EQ(o, (Point{double(m.x) + 5, double(m.y) + 10}));
    // The bottom pixel row of the monitor sits half a point above the world's floor.
    EXPECT_EQ(conn->pixelToWorld(m.x, m.y + m.height - 1), (Point{0.5, 0.5}));
    EXPECT_EQ(m.width, pxtest::OverlayDesktop::width);
}

TEST(XConnection, DispatchHandsRootEventsToEverySubscriber) {
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok());
    auto opened = XConnection::open(display.name().c_str());
    ASSERT_TRUE(opened.has_value()) << opened.error().describe();
    auto conn = *opened;
    conn->selectRootEvents(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    conn->selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE); // keeps the first selection
    free(xcb_get_input_focus_reply(conn->raw(), xcb_get_input_focus(conn->raw()), nullptr));

    int maps = 0, maps2 = 0;
    auto c1 = conn->events().connect([&](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7f) == XCB_MAP_NOTIFY)
            ++maps;
    });
    auto c2 = conn->events().connect([&](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7f) == XCB_MAP_NOTIFY)
            ++maps2;
    });

    // Another client maps a window.
    auto other = XConnection::open(display.name().c_str());
    ASSERT_TRUE(other.has_value());
    auto* oc = (*other)->raw();
    xcb_window_t w = xcb_generate_id(oc);
    std::uint32_t attrs[] = {1};
    xcb_create_window(oc, XCB_COPY_FROM_PARENT, w, (*other)->root(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, attrs);
    xcb_map_window(oc, w);
    free(xcb_get_input_focus_reply(oc, xcb_get_input_focus(oc), nullptr));
    // A round trip on our connection guarantees the server sent the event before its reply.
    free(xcb_get_input_focus_reply(conn->raw(), xcb_get_input_focus(conn->raw()), nullptr));
    EXPECT_TRUE(conn->dispatch());
    EXPECT_EQ(maps, 1);
    EXPECT_EQ(maps2, 1);
}

// A client that sets the monitors (RandR 1.5) changes neither the screen's size nor a CRTC: the
// world's origin (the primary monitor) and the screen list still move together.
TEST(XConnection, MonitorsSetByAClientMoveTheWorldOriginAndTheScreenListTogether) {
    px::test::XvfbServer server("2400x900x24");
    ASSERT_FALSE(server.display().empty());
    auto opened = XConnection::open(server.display().c_str());
    ASSERT_TRUE(opened.has_value());
    auto& x = **opened;
    ASSERT_TRUE(runOnDisplay({"xrandr", "--output", "screen", "--primary"}, server.display()));
    XScreens screens(x);
    ASSERT_TRUE(eventually([&] {
        x.dispatch();
        return screens.screens().size() == 1 && x.primaryMonitor().width == 2400;
    }));

    // A primary monitor lower than the screen beside a full-height one.
    ASSERT_TRUE(runOnDisplay({"xrandr", "--setmonitor", "PX-LEFT", "1440/360x600/150+0+300", "screen"},
                             server.display()));
    ASSERT_TRUE(runOnDisplay({"xrandr", "--setmonitor", "PX-RIGHT", "960/240x900/225+1440+0", "none"},
                             server.display()));
    EXPECT_TRUE(eventually([&] {
        x.dispatch();
        return x.primaryMonitor().width == 1440 && screens.screens().size() == 2;
    }));
    auto m = x.primaryMonitor();
    EXPECT_EQ((std::vector<int>{m.x, m.y, m.width, m.height}), (std::vector<int>{0, 300, 1440, 600}));
    EXPECT_EQ(x.pixelToWorld(0, 899), (Point{0.5, 0.5}));
    ASSERT_EQ(screens.screens().size(), 2u);
    EXPECT_EQ(screens.screens()[0].frame, (Rect{0, 0, 1440, 600}));
    EXPECT_EQ(screens.screens()[1].frame, (Rect{1440, 0, 960, 900}));

    // Deleting it goes back to the screen's own monitor.
    ASSERT_TRUE(runOnDisplay({"xrandr", "--delmonitor", "PX-RIGHT"}, server.display()));
    ASSERT_TRUE(runOnDisplay({"xrandr", "--delmonitor", "PX-LEFT"}, server.display()));
    EXPECT_TRUE(eventually([&] {
        x.dispatch();
        return x.primaryMonitor().width == 2400 && screens.screens().size() == 1;
    }));
    EXPECT_EQ(screens.screens()[0].frame, (Rect{0, 0, 2400, 900}));
}

// An error for a request nobody waited on arrives as an event: it is logged with the request that
// caused it (core and extension requests by name), a few lines a minute at most however many
// arrive, and still handed on to the subscribers.
TEST(XConnection, ErrorsArrivingAsEventsAreLoggedWithTheirRequest) {
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok());
    auto opened = XConnection::open(display.name().c_str());
    ASSERT_TRUE(opened.has_value()) << opened.error().describe();
    auto conn = *opened;
    xcb_connection_t* c = conn->raw();
    int errorsSeen = 0;
    auto sub =
        conn->events().connect([&](const xcb_generic_event_t& e) { errorsSeen += e.response_type == 0; });
    // A reply waited for comes after the errors of the requests before it: they are all read then.
    auto roundTrip = [c] { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); };
    const xcb_window_t nowhere = 0x1fffff; // no window of any client

    testing::internal::CaptureStderr();
    xcb_map_window(c, nowhere);
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, nowhere, 0, 0, XCB_NONE);
    roundTrip();
    conn->dispatch();
    for (int i = 0; i < 200; ++i)
        xcb_unmap_window(c, nowhere);
    roundTrip();
    conn->dispatch();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(errorsSeen, 202);
    EXPECT_NE(err.find("X error BadWindow for MapWindow (resource 2097151, sequence "), std::string::npos)
        << err;
    EXPECT_NE(err.find("X error BadWindow for SHAPE request 2 (resource 2097151"), std::string::npos) << err;
    EXPECT_NE(err.find("X error BadWindow for UnmapWindow"), std::string::npos) << err;
    // Five lines a minute; two minutes' worth even if a minute ended in the middle.
    std::size_t lines = 0;
    for (auto at = err.find("X error "); at != std::string::npos; at = err.find("X error ", at + 1))
        ++lines;
    EXPECT_GE(lines, 3u);
    EXPECT_LE(lines, 10u) << err;
}

// What may have moved under the pets is announced: a monitor set by a client, and a switch to
// another workspace, but not the window manager setting the workspace it already shows.
TEST(XScreens, AnnouncesMonitorChangesAndWorkspaceSwitches) {
    px::test::XvfbServer server("2400x900x24");
    ASSERT_FALSE(server.display().empty());
    px::test::ChildProcess wm;
    ASSERT_TRUE(px::test::startWindowManager(wm, server.display()));
    auto opened = XConnection::open(server.display().c_str());
    ASSERT_TRUE(opened.has_value());
    auto& x = **opened;
    XScreens screens(x);
    int changes = 0;
    auto counted = screens.changed.connect([&] { ++changes; });
    // a round trip: whatever the server had to say so far has arrived
    auto settle = [&] {
        std::free(xcb_get_input_focus_reply(x.raw(), xcb_get_input_focus(x.raw()), nullptr));
        x.dispatch();
    };
    settle();
    EXPECT_EQ(changes, 0);

    ASSERT_TRUE(runOnDisplay({"xrandr", "--setmonitor", "PX-LEFT", "1440/360x900/225+0+0", "screen"},
                             server.display()));
    EXPECT_TRUE(eventually([&] {
        x.dispatch();
        return changes > 0;
    }));

    changes = 0;
    ASSERT_TRUE(runOnDisplay({"xdotool", "set_desktop", "1"}, server.display()));
    EXPECT_TRUE(eventually([&] {
        x.dispatch();
        return changes == 1;
    }));
    // the same workspace again: nothing moved; then back to the first one
    ASSERT_TRUE(runOnDisplay({"xdotool", "set_desktop", "1"}, server.display()));
    ASSERT_TRUE(runOnDisplay({"xdotool", "set_desktop", "0"}, server.display()));
    const xcb_atom_t current = x.atom("_NET_CURRENT_DESKTOP");
    auto desktopNow = [&] {
        auto* r = xcb_get_property_reply(
            x.raw(), xcb_get_property(x.raw(), 0, x.root(), current, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        long d = r && xcb_get_property_value_length(r) >= 4
                     ? long(*static_cast<std::uint32_t*>(xcb_get_property_value(r)))
                     : -1;
        std::free(r);
        return d;
    };
    EXPECT_TRUE(eventually([&] { return desktopNow() == 0; }));
    settle();
    EXPECT_EQ(changes, 2);
}
