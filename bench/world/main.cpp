// One world refresh on a real X server with 20 windows of other processes (and a dock panel):
// listing, platforms, edges, hangs and the active window. Run under xvfb-run; "--openbox" starts
// a window manager on the display first.
#include "tests/x11/TestDisplay.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/MemoryDefaults.h"
#include "platform/linux/LinuxMissionControl.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XDockInfo.h"
#include "platform/linux/XScreens.h"
#include "platform/linux/XWindowList.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace px;
using Clock = std::chrono::steady_clock;

// Starts the test windows as child processes, builds a World on the real X adapters and waits
// until it tracks them all. Only then does it time the full refresh, the window listing alone and
// the listing by a fresh XWindowList, and print the figures. The order matters: the window manager
// has to be up before the windows appear, and the timings mean nothing until the world is
// complete. Everything here runs on one thread and shares one X connection.
int main(int argc, char** argv) {
    bool withWM = argc > 1 && std::string(argv[1]) == "--openbox";
    const char* display = std::getenv("DISPLAY");
    if (!display) {
        std::fprintf(stderr, "bench_world: no DISPLAY (run it under xvfb-run)\n");
        return 1;
    }
    auto opened = XConnection::open(display);
    if (!opened) {
        std::fprintf(stderr, "bench_world: %s\n", opened.error().describe().c_str());
        return 1;
    }
    auto x = *opened;

    // Declared outside the if so that the process object lives until main returns, through the
    // measurements.
    test::ChildProcess wm;
    if (withWM) {
        wm = test::ChildProcess({"openbox", "--sm-disable"}, display);
        auto* c = x->raw();
        // A window manager announces itself with this root property. The length is in bytes, so 4
        // means one 32-bit window id is present. xcb hands over the reply as malloc'ed memory,
        // hence the free after its last use; free also accepts the null of a failed request.
        test::eventually([&] {
            auto* r = xcb_get_property_reply(
                c,
                xcb_get_property(c, 0, x->root(), x->atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
                nullptr);
            bool running = r && xcb_get_property_value_length(r) >= 4;
            std::free(r);
            return running;
        });
    }

    const std::string tool = std::string(PX_BIN_DIR) + "/px_test_window";
    std::vector<test::ChildProcess> windows;
    constexpr int count = 20;
    // Window 7 is in column 2 of row 1, so it lies at x = 40 + 500 + 30 = 570 and y = 60 + 170 =
    // 230. Steps of 250 and 170 are smaller than the 320x220 size, which is what makes neighbours
    // overlap.
    for (int i = 0; i < count; ++i) {
        // a cascade in four rows: many windows cover parts of others' tops and undersides
        int wx = 40 + (i % 5) * 250 + (i / 5) * 30, wy = 60 + (i / 5) * 170;
        std::string geometry = "320x220+" + std::to_string(wx) + "+" + std::to_string(wy);
        windows.emplace_back(
            std::vector<std::string>{tool, "--geometry", geometry, "--title", "w" + std::to_string(i)},
            display);
        windows.back().line();
    }
    XScreens screens(*x);
    int height = int(screens.screens().front().frame.height);
    // The panel sits on the bottom edge: on a screen 1080 high its top is at 1032. Its strut of 48
    // matches its height.
    windows.emplace_back(std::vector<std::string>{tool, "--type", "dock", "--strut", "bottom:48",
                                                  "--geometry", "1000x48+200+" + std::to_string(height - 48),
                                                  "--title", "dock"},
                         display);
    windows.back().line();

    // The adapters are declared before the world, so they are destroyed after it. The test windows
    // belong to child processes, so their process ids differ from the one passed in.
    XWindowList windowList(*x);
    XDockInfo dockInfo(*x);
    LinuxMissionControl missionControl;
    SystemMediaClock clock;
    MemoryDefaults defaults;
    VirtualMainQueue queue;
    AppSettings settings(defaults, queue);
    World world({screens, windowList, dockInfo, missionControl, clock, settings, std::nullopt,
                 std::int32_t(::getpid())});

    // 21 windows were started, yet exactly 20 are awaited: the panel must show up as world.dock
    // and not among the windows. Pending X events are dispatched before each refresh so that the
    // refresh can take them into account.
    bool ready = test::eventually(
        [&] {
            x->dispatch();
            world.refresh();
            return world.windows.size() == count && world.dock;
        },
        20);
    if (!ready) {
        std::fprintf(stderr, "bench_world: the world saw %zu windows\n", world.windows.size());
        return 1;
    }
    // someone is active, as on a real desktop (a window manager says so itself)
    if (auto id = world.windows.front().id; !withWM) {
        // front() is valid because the wait above ended with 20 windows. Format 32 with one item
        // makes xcb read four bytes from &id.
        auto* c = x->raw();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, x->root(), x->atom("_NET_ACTIVE_WINDOW"),
                            XCB_ATOM_WINDOW, 32, 1, &id);
        // xcb buffers requests, so without the flush the property might not reach the server
        // before the timing starts.
        x->flush();
    }

    // Times each round on its own and returns the samples in ascending order; at() and the back()
    // used for the maximum rely on that.
    auto timeIt = [&](auto&& work, int rounds) {
        std::vector<double> ms;
        ms.reserve(rounds);
        for (int i = 0; i < rounds; ++i) {
            auto t0 = Clock::now();
            work();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        std::sort(ms.begin(), ms.end());
        return ms;
    };
    for (int i = 0; i < 200; ++i)
        world.refresh(); // warm up

    auto refresh = timeIt([&] { world.refresh(); }, 3000);
    // This is the list the world has been using, so it already knows the clients, unlike the fresh
    // one below.
    auto listing = timeIt([&] { (void)windowList.list(); }, 3000);
    // the first listing of a window list that knows no client yet reads every client's properties
    auto cold = timeIt(
        [&] {
            // Built inside the timed work, so the cost of constructing the list is part of each
            // sample.
            XWindowList fresh(*x);
            (void)fresh.list();
        },
        500);
    // Rounds the position down: for 3000 samples the median is index 1499 (0.5 * 2999 = 1499.5)
    // and p90 is index 2699. The samples must not be empty, since size() - 1 would wrap around.
    auto at = [](const std::vector<double>& v, double q) { return v[std::size_t(q * double(v.size() - 1))]; };

    std::printf("world refresh, %d windows of other processes%s\n", count, withWM ? ", openbox" : "");
    std::printf("  tracked %zu windows, %zu platforms, %zu edges, %zu hangs, active %s, dock %s\n",
                world.windows.size(), world.platforms.size(), world.edges.size(), world.hangs.size(),
                world.activeWindowID ? "yes" : "no", world.dock ? "yes" : "no");
    std::printf("  refresh: median %.3f ms  p10 %.3f  p90 %.3f  max %.3f  (target: median <= 1.5 ms)\n",
                at(refresh, 0.5), at(refresh, 0.1), at(refresh, 0.9), refresh.back());
    std::printf("  listing alone: median %.3f ms  p90 %.3f\n", at(listing, 0.5), at(listing, 0.9));
    std::printf("  first listing (every client read): median %.3f ms  p90 %.3f\n", at(cold, 0.5),
                at(cold, 0.9));
    // A slow refresh does not change the exit status; the target is only printed beside the
    // figures. Status 1 means the setup failed.
    return 0;
}
