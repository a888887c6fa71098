// What the senses cost an idle program: one poll of each monitor on a real X server with 20
// windows of other processes and two notification banners, timed in this process's CPU time.
// The call check runs against this machine's /dev (no camera: the descriptor walk is skipped) and
// against a folder holding a video node (a machine with a camera: the walk over every process's
// descriptors runs when the node is opened or closed, and a poll without such news keeps the last
// answer). The walk itself is timed too. Run under xvfb-run.
#include "tests/x11/TestDisplay.h"

#include "app/core/AppSettings.h"
#include "app/senses/Greeter.h"
#include "app/senses/NotificationWatcher.h"
#include "app/senses/QuietMonitor.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/MemoryDefaults.h"
#include "platform/linux/LinuxSession.h"
#include "platform/linux/ProcCaptureDevices.h"
#include "platform/linux/XBannerWatch.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XScreens.h"
#include "platform/linux/XWindowList.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace px;

namespace {

double cpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Mean CPU microseconds of one call, over `n` calls after a few to warm the caches.
double perCall(int n, const std::function<void()>& f) {
    for (int i = 0; i < 5; ++i)
        f();
    double start = cpuSeconds();
    for (int i = 0; i < n; ++i)
        f();
    return (cpuSeconds() - start) / n * 1e6;
}

} // namespace

int main() {
    const char* display = std::getenv("DISPLAY");
    if (!display) {
        std::fprintf(stderr, "bench_senses: no DISPLAY (run it under xvfb-run)\n");
        return 1;
    }
    auto opened = XConnection::open(display);
    if (!opened) {
        std::fprintf(stderr, "bench_senses: %s\n", opened.error().describe().c_str());
        return 1;
    }
    auto x = *opened;

    const std::string tool = std::string(PX_BIN_DIR) + "/px_test_window";
    std::vector<test::ChildProcess> windows;
    for (int i = 0; i < 20; ++i) {
        int wx = 40 + (i % 5) * 250, wy = 60 + (i / 5) * 170;
        windows.emplace_back(
            std::vector<std::string>{tool, "--geometry",
                                     "360x240+" + std::to_string(wx) + "+" + std::to_string(wy), "--title",
                                     "window " + std::to_string(i)},
            display);
    }
    for (int i = 0; i < 2; ++i)
        windows.emplace_back(std::vector<std::string>{tool, "--geometry",
                                                      "350x80+1060+" + std::to_string(40 + 100 * i), "--type",
                                                      "notification", "--override-redirect"},
                             display);
    for (auto& w : windows)
        w.line();

    MemoryDefaults defaults;
    FakeMediaClock media;
    VirtualMainQueue queue(&media);
    FakeWallClock wall;
    AppSettings settings(defaults, queue);
    FakeEnvironment environment;
    XScreens screens(*x);
    XWindowList windowList(*x);
    XBannerWatch banners(*x);
    LinuxSession session(x, nullptr);

    ProcCaptureDevices devices;
    QuietMonitor quiet({devices, windowList, screens, queue, settings, environment, 0, nullptr});

    std::filesystem::path dev = std::filesystem::temp_directory_path() / "px-bench-senses-dev";
    std::filesystem::create_directories(dev);
    std::ofstream(dev / "video0") << "";
    ProcCaptureDevices withCamera("/proc", dev.string());
    QuietMonitor quietWithCamera({withCamera, windowList, screens, queue, settings, environment, 0, nullptr});

    NotificationWatcher watcher({banners, screens, queue, media, settings, nullptr, nullptr});
    Greeter greeter({session, queue, wall, environment, nullptr});

    int processes = 0;
    for (auto& e : std::filesystem::directory_iterator("/proc"))
        processes += std::isdigit(static_cast<unsigned char>(e.path().filename().string()[0])) ? 1 : 0;

    double quietUs = perCall(200, [&] { quiet.poll(); });
    double quietCameraUs = perCall(200, [&] { quietWithCamera.poll(); });
    double walkUs = perCall(20, [&] { ProcCaptureDevices("/proc", dev.string()).cameraInUse(); });
    double bannerUs = perCall(500, [&] {
        watcher.poll();
        media.advance(NotificationWatcher::period);
    });
    double greeterUs = perCall(500, [&] { greeter.checkIdle(); });
    std::filesystem::remove_all(dev);

    std::printf("banners counted: %d (expected 2)\n", watcher.lastCount());
    std::printf("processes on this machine: %d\n", processes);
    std::printf("call and full-screen poll (every %.1f s): %.1f us, with a camera node present %.1f us\n",
                QuietMonitor::period, quietUs, quietCameraUs);
    std::printf("walk over every process's descriptors (only when a camera is opened or closed): %.0f us\n",
                walkUs);
    std::printf("banner poll (every %.1f s): %.1f us\n", NotificationWatcher::period, bannerUs);
    std::printf("idle check (every %.1f s): %.1f us\n", Greeter::idleCheckPeriod, greeterUs);
    double share = quietUs / QuietMonitor::period + bannerUs / NotificationWatcher::period +
                   greeterUs / Greeter::idleCheckPeriod;
    double shareCamera = quietCameraUs / QuietMonitor::period + bannerUs / NotificationWatcher::period +
                         greeterUs / Greeter::idleCheckPeriod;
    std::printf("together: %.0f us of CPU per second = %.4f %% of one core (%.3f %% with a camera node)\n",
                share, share / 1e4, shareCamera / 1e4);
    return 0;
}
