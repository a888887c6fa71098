// The world on a real X server: windows of other processes, with and without a window manager.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "XWorld.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/MemoryDefaults.h"
#include "platform/linux/LinuxMissionControl.h"
#include "platform/linux/XBannerWatch.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XDockInfo.h"
#include "platform/linux/XReply.h"
#include "platform/linux/XScreens.h"
#include "platform/linux/XWindowList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <thread>

using namespace px;
using namespace px::test;

namespace {

struct Opened {
    ChildProcess process;
    xcb_window_t client = 0;
    // where it asked to be, in root coordinates
    double x = 0, y = 0, w = 0, h = 0;
};

// The parameter: "bare" (no window manager) or the window manager's name.
class WorldOnX11 : public ::testing::TestWithParam<std::string> {
  protected:
    bool withWM() const { return GetParam() != "bare"; }

    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        auto opened = XConnection::open(display.name().c_str());
        ASSERT_TRUE(opened) << opened.error().describe();
        x = *opened;
        if (withWM()) {
            if (!installed(GetParam()))
                GTEST_SKIP() << "no " << GetParam() << " here";
            ASSERT_TRUE(display.startWindowManager(GetParam())) << GetParam() << " did not start";
        }
        real = std::make_unique<XWorld>(*x, missionControl, clock, settings);
    }

    void TearDown() override { windows.clear(); }

    std::optional<std::uint32_t> rootWindowProperty(const char* name) {
        auto* c = x->raw();
        XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c, xcb_get_property(c, 0, x->root(), x->atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
        if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
            return std::nullopt;
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    }

    // Opens a window of another process; `args` are the testWindowTool's further arguments.
    Opened& open(const std::string& title, double wx, double wy, double ww, double wh,
                 std::vector<std::string> args = {}) {
        std::vector<std::string> argv{"--title", title, "--geometry",
                                      std::to_string(int(ww)) + "x" + std::to_string(int(wh)) + "+" +
                                          std::to_string(int(wx)) + "+" + std::to_string(int(wy))};
        argv.insert(argv.end(), args.begin(), args.end());
        auto opened = openOtherWindow(display.name(), argv);
        EXPECT_NE(opened.id, 0u) << "no window from " << title;
        auto& stored = windows[title] = Opened{std::move(opened.process), opened.id, wx, wy, ww, wh};
        // The window manager takes it in before the next one comes, and before the test reads it.
        if (std::find(args.begin(), args.end(), "--minimize") == args.end() &&
            std::find(args.begin(), args.end(), "--desktop") == args.end()) {
            EXPECT_TRUE(eventually([&] { return listed(title) && settled(stored); }, 30))
                << title << " was not taken in";
        }
        return stored;
    }

    // Whether the window manager has settled the window: the client has the size it asked for (or
    // a larger one, full screen), and the frame put around it holds it. Openbox makes a frame 1 x 1
    // at first and sizes it a moment later; a Dock read in between is 1 x 1.
    bool settled(const Opened& o) {
        auto* c = x->raw();
        XReply<xcb_get_geometry_reply_t> client(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, o.client), nullptr));
        XReply<xcb_get_geometry_reply_t> frame(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, topLevelOf(c, o.client)), nullptr));
        return client && frame && client->width >= o.w && client->height >= o.h &&
               frame->width >= client->width && frame->height >= client->height;
    }

    // The work area the window manager announces (x, y, width, height), as it puts it on the root.
    std::optional<std::array<std::uint32_t, 4>> workArea() {
        return px::test::detail::workArea(x->raw(), x->root());
    }

    bool listed(const std::string& title) {
        x->dispatch();
        auto l = real->windowList.list();
        return l &&
               std::any_of(l->windows.begin(), l->windows.end(), [&](auto& w) { return w.title == title; });
    }

    std::optional<WindowInfo> info(const std::string& title) {
        auto l = real->windowList.list();
        if (!l)
            return std::nullopt;
        for (auto& w : l->windows) {
            if (w.title == title)
                return w;
        }
        return std::nullopt;
    }

    // The frame a window manager puts around the client, from what it announces.
    std::array<double, 4> frameExtents(xcb_window_t client) {
        auto* c = x->raw();
        XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c, xcb_get_property(c, 0, client, x->atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
            nullptr));
        if (!r || xcb_get_property_value_length(r.get()) < 16)
            return {0, 0, 0, 0};
        auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
        return {double(v[0]), double(v[1]), double(v[2]), double(v[3])};
    }

    // Where the window should be in the world: its frame (the window manager keeps the position
    // the window asked for as the frame's top-left corner) flipped at the 900 px high screen.
    Rect expectedFrame(const std::string& title, std::array<double, 4> shadow = {0, 0, 0, 0}) {
        auto& o = windows.at(title);
        auto [l, r, t, b] = frameExtents(o.client);
        double rx = o.x + shadow[0], ry = o.y + shadow[2];
        double rw = o.w + l + r - shadow[0] - shadow[1], rh = o.h + t + b - shadow[2] - shadow[3];
        return {rx, 900 - ry - rh, rw, rh};
    }

    std::optional<TrackedWindow> tracked(const std::string& title) {
        auto i = info(title);
        if (!i || !i->id)
            return std::nullopt;
        return real->world.window(*i->id);
    }

    void refresh() {
        x->dispatch();
        clock.advance(2); // a fresh Dock measurement every time
        real->world.refresh();
    }

    void activate(const std::string& title) {
        auto client = windows.at(title).client;
        auto* c = x->raw();
        if (withWM()) {
            xcb_client_message_event_t ev{};
            ev.response_type = XCB_CLIENT_MESSAGE;
            ev.format = 32;
            ev.window = client;
            ev.type = x->atom("_NET_ACTIVE_WINDOW");
            ev.data.data32[0] = 2; // from a pager: the window manager obeys at once
            xcb_send_event(c, 0, x->root(),
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&ev));
        } else {
            // nobody else would say which window is active
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, x->root(), x->atom("_NET_ACTIVE_WINDOW"),
                                XCB_ATOM_WINDOW, 32, 1, &client);
        }
        x->flush();
    }

    pxtest::OverlayDesktop display{"1440x900x24"};
    std::shared_ptr<XConnection> x;
    std::map<std::string, Opened> windows;

    LinuxMissionControl missionControl;
    MemoryDefaults defaults;
    FakeMediaClock clock{1000};
    VirtualMainQueue queue{&clock};
    AppSettings settings{defaults, queue};
    std::unique_ptr<XWorld> real;
};

std::vector<std::uint32_t> ids(const World& w) {
    std::vector<std::uint32_t> out;
    for (auto& t : w.windows)
        out.push_back(t.id);
    return out;
}

} // namespace

TEST_P(WorldOnX11, ReportsWindowsOfOtherProcessesFrontToBackWithDockPlatformsAndActiveWindow) {
    open("Dock", 220, 852, 1000, 48, {"--type", "dock", "--strut", "bottom:48"});
    open("A", 100, 0, 400, 300);
    open("B", 300, 300, 800, 400);
    open("C", 500, 200, 300, 200); // in front of B, over the middle of its top
    open("D", 1150, 450, 250, 200, {"--no-pid"});
    open("E", 1000, 500, 320, 220, {"--shadow", "10,10,10,10", "--undecorated"});
    open("Faint", 40, 400, 200, 200, {"--opacity", "0.2"});
    open("Minimised", 40, 650, 200, 200, {"--minimize"});
    if (withWM()) {
        open("Elsewhere", 40, 650, 200, 200, {"--desktop", "1"});
        // The window manager has taken the Dock's room out of the work area.
        ASSERT_TRUE(eventually(
            [&] {
                return workArea() == std::array<std::uint32_t, 4>{0, 0, 1440, 852};
            },
            30))
            << "the work area does not leave the Dock out";
    }

    ASSERT_TRUE(eventually([&] {
        refresh();
        return real->world.windows.size() == 5 && real->world.dock;
    })) << "tracked "
        << real->world.windows.size();

    // front to back, each at its place, each with the process that opened it
    std::vector<std::uint32_t> expectedOrder;
    for (auto t : {"E", "D", "C", "B", "A"})
        expectedOrder.push_back(*info(t)->id);
    EXPECT_EQ(ids(real->world), expectedOrder);
    for (auto t : {"A", "B", "C", "D"}) {
        EXPECT_EQ(tracked(t)->frame, expectedFrame(t)) << t;
        EXPECT_EQ(tracked(t)->pid, windows.at(t).process.pid()) << t; // D has no _NET_WM_PID: X-Resource
    }
    EXPECT_EQ(tracked("E")->frame, expectedFrame("E", {10, 10, 10, 10})); // without its drop shadow
    if (!withWM()) {
        EXPECT_EQ(tracked("A")->frame, (Rect{100, 600, 400, 300}));
    }

    // what is listed but not tracked, and what is not even listed
    ASSERT_TRUE(info("Faint"));
    EXPECT_NEAR(*info("Faint")->alpha, 0.2, 1e-6);
    EXPECT_EQ(info("Dock")->layer, WindowInfo::dockLayer);
    EXPECT_EQ(info("B")->layer, WindowInfo::normalLayer);
    EXPECT_FALSE(info("Minimised"));
    EXPECT_FALSE(info("Elsewhere"));

    // the Dock block and its top
    ASSERT_TRUE(real->world.dock);
    EXPECT_EQ(real->world.dock->rect, (Rect{220, 0, 1000, 48}));
    EXPECT_EQ(real->world.dock->edge, DockEdge::bottom);
    EXPECT_EQ(real->world.platforms[World::dockWindowID].segments, (std::vector<XRange>{{226, 1214}}));
    EXPECT_EQ(real->world.floorY(700, 100), 48);

    // the screen and, with a window manager, the work area that leaves the Dock out
    auto& all = real->screens.screens();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].frame, (Rect{0, 0, 1440, 900}));
    EXPECT_EQ(all[0].visibleFrame, (withWM() ? Rect{0, 48, 1440, 852} : Rect{0, 0, 1440, 900}));

    // B's top is cut where C covers it; C's top is whole; A reaches the top of the screen: none
    Rect b = tracked("B")->frame, c = tracked("C")->frame;
    EXPECT_EQ(real->world.platforms[*info("B")->id].segments,
              (std::vector<XRange>{{b.minX() + 6, c.minX() - 4}, {c.maxX() + 4, b.maxX() - 6}}));
    EXPECT_EQ(real->world.edges[*info("B")->id].segments,
              (std::vector<XRange>{{b.minX() + 6, b.maxX() - 6}}));
    EXPECT_EQ(real->world.platforms[*info("C")->id].segments,
              (std::vector<XRange>{{c.minX() + 6, c.maxX() - 6}}));
    EXPECT_FALSE(real->world.platforms.count(*info("A")->id));
    EXPECT_TRUE(real->world.hangs.count(*info("B")->id));

    // the active window
    if (!withWM()) {
        EXPECT_FALSE(real->world.activeWindowID); // nobody says which one is active
    }
    activate("E");
    EXPECT_TRUE(eventually([&] {
        refresh();
        return real->world.activeWindowID == info("E")->id;
    })) << "active: "
        << real->world.activeWindowID.value_or(0);
    EXPECT_EQ(ids(real->world), expectedOrder);
}

TEST_P(WorldOnX11, FullScreenWindowCoversEveryTopBehindIt) {
    open("Dock", 220, 852, 1000, 48, {"--type", "dock", "--strut", "bottom:48"});
    open("B", 300, 300, 800, 400);
    open("C", 500, 200, 300, 200);
    ASSERT_TRUE(eventually([&] {
        refresh();
        return real->world.windows.size() == 2 && real->world.platforms.size() == 3;
    }));

    open("Full", 200, 200, 400, 300, {"--fullscreen"});
    ASSERT_TRUE(eventually([&] {
        refresh();
        auto f = info("Full");
        return f && f->fullScreen && f->bounds == Rect{0, 0, 1440, 900} && real->world.windows.size() == 3;
    })) << "full screen window not seen";
    EXPECT_EQ(real->world.windows.front().id, *info("Full")->id);
    EXPECT_FALSE(info("B")->fullScreen);
    // nothing behind it can be walked on; the Dock block stays in front of everything
    EXPECT_EQ(real->world.platforms.size(), 1u);
    EXPECT_TRUE(real->world.platforms.count(World::dockWindowID));
    EXPECT_FALSE(real->world.hangs.count(*info("B")->id));
    if (withWM()) {
        // the full-screen application is frontmost, but its window has no top to sit on
        EXPECT_TRUE(eventually([&] {
            refresh();
            return real->windowList.frontmostPid() == windows.at("Full").process.pid();
        }));
        EXPECT_FALSE(real->world.activeWindowID);
    }

    // it goes: everything comes back
    windows.erase("Full");
    EXPECT_TRUE(eventually([&] {
        refresh();
        return real->world.windows.size() == 2 && real->world.platforms.size() == 3;
    }));
}

TEST_P(WorldOnX11, SeesPropertyChangesAfterTheFirstLookAndNeverTracksItsOwnWindows) {
    open("P", 300, 300, 400, 300);
    ASSERT_TRUE(eventually([&] {
        refresh();
        return real->world.windows.size() == 1;
    }));
    auto* c = x->raw();
    xcb_window_t client = windows.at("P").client;
    std::uint32_t faint = 0x1A000000; // about 0.1
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, client, x->atom("_NET_WM_WINDOW_OPACITY"),
                        XCB_ATOM_CARDINAL, 32, 1, &faint);
    std::string title = "Q renamed";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, client, x->atom("_NET_WM_NAME"), x->atom("UTF8_STRING"), 8,
                        title.size(), title.data());
    x->flush();
    EXPECT_TRUE(eventually([&] {
        refresh();
        return real->world.windows.empty() && info("Q renamed");
    }));
    EXPECT_NEAR(*info("Q renamed")->alpha, 0.1, 0.01);

    // A normal window of this process on a connection of its own (as a Qt panel of ours would
    // be): listed as an ordinary window of this process, never tracked.
    xcb_connection_t* other = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    xcb_window_t own = xcb_generate_id(other);
    xcb_create_window(other, XCB_COPY_FROM_PARENT, own, x->root(), 600, 100, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, x->screen()->root_visual, 0, nullptr);
    std::uint32_t me = std::uint32_t(::getpid());
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, own, x->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                        &me);
    std::string ownTitle = "Own";
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, own, x->atom("_NET_WM_NAME"), x->atom("UTF8_STRING"), 8,
                        ownTitle.size(), ownTitle.data());
    xcb_map_window(other, own);
    xcb_flush(other);
    // (icewm lists it for a moment before it takes it in)
    ASSERT_TRUE(eventually([&] {
        refresh();
        return info("Own").has_value() && (!withWM() || info("Own")->layer == WindowInfo::normalLayer);
    }));
    EXPECT_EQ(info("Own")->pid, ::getpid());
    EXPECT_EQ(info("Own")->layer, WindowInfo::normalLayer);
    EXPECT_TRUE(info("Own")->bounds && info("Own")->bounds->width >= 300);
    refresh();
    EXPECT_FALSE(real->world.window(*info("Own")->id));
    EXPECT_TRUE(real->world.windows.empty());
    xcb_disconnect(other);
}

TEST_P(WorldOnX11, ShadowExtentsLargerThanTheWindowAreIgnored) {
    // 2^32 - 1 and 1 would wrap to 0 in 32 bits and move the window four billion points away.
    open("Huge", 300, 300, 400, 300, {"--shadow", "4294967295,1,0,0", "--undecorated"});
    ASSERT_TRUE(eventually([&] {
        refresh();
        return real->world.windows.size() == 1;
    }));
    EXPECT_EQ(tracked("Huge")->frame, expectedFrame("Huge"));
}

TEST_P(WorldOnX11, APanelOfAFewPixelsIsNoDock) {
    open("Panel", 0, 896, 1440, 4, {"--type", "dock", "--strut", "bottom:4"});
    open("A", 300, 300, 400, 300);
    ASSERT_TRUE(eventually([&] {
        refresh();
        return real->world.windows.size() == 1;
    }));
    refresh();
    EXPECT_FALSE(real->world.dock);
    // the whole bottom of the screen is floor, in one stretch (with icewm, the top of its taskbar
    // in front of the panel)
    EXPECT_EQ(real->world.floorY(700, 100), real->screens.screens().front().bottomPanel);
    if (GetParam() != "icewm") {
        EXPECT_EQ(real->screens.screens().front().bottomPanel, 0);
    }
    EXPECT_EQ(real->world.floorStretches(real->screens.screens().front(), 0),
              (std::vector<XRange>{{0, 1440}}));
}

// icewm draws its taskbar along the bottom itself: no client, no strut, only the work area leaves
// it out. Things stand on its top edge there; a dock client that reserves the bottom brings back
// the Dock's rules.
TEST_P(WorldOnX11, TheFloorIsTheTopOfAPanelTheWindowManagerDrawsItself) {
    // the gap under the work area, as the window manager announces it (icewm's taskbar's room is
    // in it once icewm has started)
    auto workAreaGap = [&]() -> double {
        auto v = workArea();
        return v ? 900.0 - ((*v)[1] + (*v)[3]) : 0;
    };
    const double panel = workAreaGap();
    if (GetParam() == "icewm") {
        EXPECT_GT(panel, 8) << "icewm shows no taskbar";
    } else {
        EXPECT_EQ(panel, 0);
    }
    open("A", 300, 300, 400, 300);
    ASSERT_TRUE(eventually([&] {
        refresh();
        return real->world.windows.size() == 1;
    }));
    const Screen& screen = real->screens.screens().front();
    EXPECT_EQ(screen.bottomPanel, panel);
    EXPECT_EQ(screen.ground(), panel);
    EXPECT_FALSE(real->world.dock);
    for (double x : {0.0, 700.0, 1439.0})
        EXPECT_EQ(real->world.floorY(x, 400), panel) << x;
    EXPECT_EQ(real->world.floorY(700, panel - 10), panel); // a body below it still lands on it
    EXPECT_EQ(real->world.floorSegment({700, panel}), (XRange{0, 1440}));
    auto landed = real->world.landing(700, panel + 5, panel - 5);
    ASSERT_TRUE(landed);
    EXPECT_EQ(landed->y, panel);

    // A dock that reserves more of the bottom than the panel: the Dock block, the floor beside it.
    open("Dock", 220, 852, 1000, 48, {"--type", "dock", "--strut", "bottom:48"});
    ASSERT_TRUE(eventually([&] {
        refresh();
        return real->world.dock.has_value() &&
               (!withWM() || real->screens.screens().front().visibleFrame.minY() == 48);
    }));
    EXPECT_EQ(real->screens.screens().front().bottomPanel, 0);
    EXPECT_EQ(real->world.floorY(700, 100), 48);
    EXPECT_EQ(real->world.floorY(100, 100), 0);

    // It goes: the panel's top is the floor again.
    windows.erase("Dock");
    EXPECT_TRUE(eventually([&] {
        refresh();
        return !real->world.dock && real->world.floorY(700, 400) == panel;
    }));
}

// Between full listings the list follows the windows by their events alone: after each change it
// is the same as a full listing. (Here no time passing makes a listing a full one.)
TEST_P(WorldOnX11, TheListFollowsMovesRestackingAndWindowsComingAndGoingFromEvents) {
    XWindowList fromEvents(*x, 1e9);
    XWindowList full(*x, 0);
    struct Seen {
        std::string title;
        std::optional<Rect> bounds;
        bool operator==(const Seen&) const = default;
    };
    auto seen = [&](XWindowList& list) {
        x->dispatch();
        std::vector<Seen> out;
        if (auto l = list.list())
            for (auto& w : l->windows)
                if (w.layer == WindowInfo::normalLayer && w.pid != ::getpid())
                    out.push_back({w.title, w.bounds});
        return out;
    };
    auto same = [&](const std::function<bool(const std::vector<Seen>&)>& expected) {
        std::vector<Seen> truth, listed;
        bool ok = eventually([&] {
            truth = seen(full);
            listed = seen(fromEvents);
            return expected(truth) && listed == truth;
        });
        std::string diff;
        for (auto& w : listed)
            diff +=
                w.title +
                (w.bounds ? " at " + std::to_string(w.bounds->x) + "," + std::to_string(w.bounds->y) : "") +
                "; ";
        return ::testing::AssertionResult(ok) << "listed from events: " << diff;
    };
    auto titles = [](const std::vector<Seen>& ws) {
        std::vector<std::string> out;
        for (auto& w : ws)
            out.push_back(w.title);
        return out;
    };

    open("A", 100, 100, 300, 200);
    open("B", 500, 150, 300, 200);
    EXPECT_TRUE(same([&](auto& ws) { return titles(ws) == std::vector<std::string>{"B", "A"}; }));
    const auto before = seen(full);

    auto* c = x->raw();
    const xcb_window_t a = windows.at("A").client, b = windows.at("B").client;
    // moved and resized by its client (through the window manager when there is one)
    std::uint32_t geometry[] = {160, 120, 320, 210};
    xcb_configure_window(
        c, a, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
        geometry);
    x->flush();
    EXPECT_TRUE(same([&](auto& ws) { return ws.size() == 2 && ws[1].bounds != before[1].bounds; }));
    // raised above the other, then closed
    std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, a, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    x->flush();
    EXPECT_TRUE(same([&](auto& ws) { return titles(ws) == std::vector<std::string>{"A", "B"}; }));
    std::uint32_t moved[] = {520, 170};
    xcb_configure_window(c, b, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, moved);
    x->flush();
    EXPECT_TRUE(same([&](auto& ws) { return ws.size() == 2 && ws[1].bounds != before[0].bounds; }));
    windows.erase("A");
    EXPECT_TRUE(same([&](auto& ws) { return titles(ws) == std::vector<std::string>{"B"}; }));
    open("C", 300, 400, 300, 200);
    EXPECT_TRUE(same([&](auto& ws) { return titles(ws) == std::vector<std::string>{"C", "B"}; }));
}

// Readers of one listing that ask for different properties (titles for the list, struts for the
// dock, neither for the banners) read a client once between them: on a steady desktop their looks
// ask the server nothing until the next full listing, and a changed property is read once, with
// every part, and seen by each of them.
TEST_P(WorldOnX11, ReadersOfOneListingAskTheServerNothingOnASteadyDesktop) {
    open("Dock", 220, 852, 1000, 48, {"--type", "dock", "--strut", "bottom:48"});
    open("A", 100, 100, 300, 200);
    XWindowScan shared(*x, 1e9);
    XWindowList list(*x, shared);
    XDockInfo dock(*x, shared);
    XBannerWatch banners(*x, shared);
    auto* c = x->raw();
    // requests sent since the last call: the sequence number of a request sent now, less one
    auto mark = [&] {
        unsigned sequence = xcb_get_input_focus(c).sequence;
        xcb_discard_reply(c, sequence);
        return sequence;
    };
    unsigned last = mark();
    auto sent = [&] {
        unsigned now = mark();
        unsigned n = now - last - 1;
        last = now;
        return n;
    };
    auto titleOfA = [&]() -> std::string {
        auto l = list.list();
        if (l)
            for (auto& w : l->windows)
                if (w.id && w.title.starts_with("A"))
                    return w.title;
        return {};
    };
    // A window manager sets properties of its own on a new window for a while: the looks settle.
    auto settles = [&](const std::string& title) {
        return eventually([&] {
            x->dispatch();
            sent();
            bool seen = titleOfA() == title && dock.placement() && banners.count() == 0;
            return seen && sent() == 0;
        });
    };
    ASSERT_TRUE(settles("A"));
    for (int i = 0; i < 3; ++i) {
        x->dispatch();
        EXPECT_EQ(titleOfA(), "A");
        EXPECT_TRUE(dock.placement());
        EXPECT_EQ(banners.count(), 0);
    }
    EXPECT_EQ(sent(), 0u);

    std::string title = "A renamed";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, windows.at("A").client, x->atom("_NET_WM_NAME"),
                        x->atom("UTF8_STRING"), 8, title.size(), title.data());
    x->flush();
    EXPECT_TRUE(settles("A renamed"));
}

INSTANTIATE_TEST_SUITE_P(X11, WorldOnX11, ::testing::Values("bare", "openbox", "icewm"),
                         [](const auto& p) { return p.param; });

TEST(XWindowList, TheFirstWindowTypeItKnowsDecidesTheLayer) {
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    auto opened = XConnection::open(display.name().c_str());
    ASSERT_TRUE(opened) << opened.error().describe();
    auto x = *opened;
    XWindowList list(*x);
    auto type = [&](const char* name) { return x->atom(name); };
    const char* vendor = "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE";

    struct Case {
        std::vector<const char*> types;
        bool overrideRedirect;
        int layer;
    };
    const std::vector<Case> cases{
        {{vendor, "_NET_WM_WINDOW_TYPE_NORMAL"}, false, WindowInfo::normalLayer},
        {{vendor, "_NET_WM_WINDOW_TYPE_DOCK"}, false, WindowInfo::dockLayer},
        {{vendor, "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_NORMAL"},
         false,
         WindowInfo::floatingLayer},
        {{"_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_NORMAL"},
         false,
         WindowInfo::notificationLayer},
        {{"_NET_WM_WINDOW_TYPE_TOOLTIP"}, true, WindowInfo::popupLayer},
        {{"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"}, false, WindowInfo::popupLayer},
        // nothing known: what the window manager makes of any window
        {{vendor}, false, WindowInfo::normalLayer},
        {{vendor}, true, WindowInfo::popupLayer},
        {{}, false, WindowInfo::normalLayer},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        XTopLevel t;
        for (auto* name : cases[i].types)
            t.types.push_back(type(name));
        t.overrideRedirect = cases[i].overrideRedirect;
        EXPECT_EQ(list.layerOf(t), cases[i].layer) << "case " << i;
    }
}

// What no event reports (a mapped window made override-redirect) is caught by the listing that
// checks the known one now and then: the list follows within a few of its periods.
TEST(XWindowList, AChangeNoEventReportsIsCaughtByTheCheckingListing) {
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    auto opened = XConnection::open(display.name().c_str());
    ASSERT_TRUE(opened) << opened.error().describe();
    auto x = *opened;
    XWindowList list(*x, 0.1);

    xcb_connection_t* other = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    xcb_window_t w = xcb_generate_id(other);
    xcb_create_window(other, XCB_COPY_FROM_PARENT, w, x->root(), 100, 100, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, x->screen()->root_visual, 0, nullptr);
    std::string title = "Other";
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, w, x->atom("_NET_WM_NAME"), x->atom("UTF8_STRING"), 8,
                        title.size(), title.data());
    xcb_map_window(other, w);
    xcb_flush(other);
    auto layer = [&]() -> std::optional<int> {
        x->dispatch();
        if (auto l = list.list())
            for (auto& i : l->windows)
                if (i.title == "Other")
                    return i.layer;
        return std::nullopt;
    };
    ASSERT_TRUE(eventually([&] { return layer() == WindowInfo::normalLayer; }));
    // the events of the window's coming are taken in before the change
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(layer(), WindowInfo::normalLayer);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }

    std::uint32_t on = 1;
    xcb_change_window_attributes(other, w, XCB_CW_OVERRIDE_REDIRECT, &on);
    xcb_flush(other);
    EXPECT_TRUE(eventually([&] { return layer() == WindowInfo::popupLayer; }, 3));
    xcb_disconnect(other);
}

// A pet walks (this process's window moves every frame) and another application's window is
// dragged while the listing checks itself: neither is a missed event, so neither makes a full
// listing, and the listing still tells where the dragged window is.
TEST(XWindowList, WindowsMovingDuringTheCheckMakeNoFullListing) {
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    auto opened = XConnection::open(display.name().c_str());
    ASSERT_TRUE(opened) << opened.error().describe();
    auto x = *opened;
    XWindowScan scan(*x, 0.1);

    xcb_connection_t* other = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    auto window = [&](xcb_connection_t* c, std::int16_t x0, bool overrideRedirect) {
        xcb_window_t w = xcb_generate_id(c);
        std::uint32_t values[] = {overrideRedirect ? 1u : 0u};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, x->root(), x0, 100, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, x->screen()->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                          values);
        xcb_map_window(c, w);
        xcb_flush(c);
        return w;
    };
    const xcb_window_t steady = window(other, 600, false);
    const xcb_window_t dragged = window(other, 300, false);
    const xcb_window_t pet = window(x->raw(), 0, true);
    auto listedX = [&](xcb_window_t w) -> std::optional<double> {
        x->dispatch();
        if (auto s = scan.scan({}))
            for (auto& t : s->windows)
                if (t.client == w)
                    return t.x;
        return std::nullopt;
    };
    ASSERT_TRUE(eventually([&] { return listedX(steady) && listedX(dragged); }));
    const std::size_t before = scan.fullListings();

    // 2.5 s of frames, under the listing's own fallback of a full one every three seconds
    int step = 0;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
         std::chrono::steady_clock::now() < until; ++step) {
        std::int32_t petX[] = {step % 200}, draggedX[] = {300 + step % 100};
        xcb_configure_window(x->raw(), pet, XCB_CONFIG_WINDOW_X, reinterpret_cast<std::uint32_t*>(petX));
        xcb_configure_window(other, dragged, XCB_CONFIG_WINDOW_X, reinterpret_cast<std::uint32_t*>(draggedX));
        x->flush();
        xcb_flush(other);
        listedX(steady);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(scan.fullListings(), before) << "after " << step << " frames";
    const double last = 300 + (step - 1) % 100;
    EXPECT_TRUE(eventually([&] { return listedX(dragged) == last; }));
    xcb_disconnect(other);
}
