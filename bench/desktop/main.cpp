// What the program costs on a desktop: the built purrmanorix with five pets on a private Xvfb
// (1280 x 800) with openbox, all five standing on one wide window of another process. Measured from
// /proc/<pid>: the CPU time of the program while its pets move (the window under them goes up and
// down as a drag moves it, 60 moves a second, so they ride at the display's rate) and while nothing
// moves, and its resident memory (VmRSS).
//
// The pets choose what to do by themselves, so after the ride they may sit, sleep, groom or walk
// about: "living" is the whole quiet part, "still" only the half-second stretches in which the
// program ran at its idle rate (10 frames a second or less: nothing on the desktop moved).
//
// Targets: at most 2 % of one core while the pets move, at most 0.5 % while nothing moves,
// resident memory at most 50 MB.
//
//   bench_desktop [--seconds N]     each measured part lasts N seconds (default 15: 30 s in all)
//                 [--shot FILE.png] a screenshot of the desktop after the moving part
//                 [--env NAME=VALUE] one more variable for the program ("PX_HOUR=3": night, the
//                                   pets rest more)
#include "tests/common/TempDir.h"
#include "tests/x11/ProgramDesktop.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

using namespace px::test;
using Clock = std::chrono::steady_clock;

namespace {

nlohmann::json fivePets() {
    const char* names[] = {"Anni", "Bruno", "Cleo", "Dori", "Emil"};
    const char* bases[] = {"#C9824A", "#202020", "#B86F36", "#8A8A8A", "#D59A5E"};
    const char* patterns[] = {"van", "solid", "calico", "tabby", "van"};
    nlohmann::json cats = nlohmann::json::array();
    for (int i = 0; i < 5; ++i)
        cats.push_back(catProfile("bench-" + std::to_string(i), names[i], patterns[i], bases[i]));
    return cats;
}

struct Part {
    double wall = 0, cpu = 0;
    long rssKB = 0;
    double hz = 0;
    long wakeups = 0;
};

// How often the main thread went to sleep and was woken (its voluntary context switches): on a
// virtual machine each wake-up is a good part of what a frame costs.
long mainThreadWakeups(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.starts_with("voluntary_ctxt_switches:"))
            return std::strtol(line.c_str() + 24, nullptr, 10);
    return 0;
}

void report(const char* name, const Part& p, double target) {
    double share = p.wall > 0 ? 100 * p.cpu / p.wall : 0;
    std::printf("%-7s %5.1f s: %.2f %% of a core (target %.1f %%, %s), frame rate %.0f, %.0f wake-ups/s, "
                "VmRSS %.1f MB\n",
                name, p.wall, share, target, share <= target ? "met" : "MISSED", p.hz,
                p.wall > 0 ? p.wakeups / p.wall : 0, double(p.rssKB) / 1024);
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 15;
    std::string shot;
    std::vector<std::string> env;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (a == "--shot" && i + 1 < argc)
            shot = argv[++i];
        else if (a == "--env" && i + 1 < argc)
            env.push_back(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--seconds N] [--shot FILE.png] [--env NAME=VALUE]...\n",
                         argv[0]);
            return 2;
        }
    }

    XvfbServer server("1280x800x24");
    if (server.display().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const std::string& display = server.display();
    ChildProcess wm;
    if (!startWindowManager(wm, display)) {
        std::fprintf(stderr, "openbox did not start\n");
        return 1;
    }
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c))
        return 1;

    // One window across the screen, its top 40 points above the floor: every pet lands on it.
    auto window = openOtherWindow(display, {"--geometry", "1280x40+0+760", "--color", "3366aa"});
    if (!window.id || !eventually([&] { return topLevelOf(c, window.id) != window.id; })) {
        std::fprintf(stderr, "the window did not come\n");
        return 1;
    }
    const xcb_window_t frame = topLevelOf(c, window.id);

    TempDir home("px-bench-desktop");
    writeHousehold(home.path, fivePets());
    auto app = startProgram(display, home.path, env);
    std::printf("program %d on %s\n", int(app.pid()), display.c_str()); // for a profiler to attach
    std::fflush(stdout);
    const auto log = debugLogFile(home.path);
    auto lastLine = [&]() -> std::optional<StateLine> {
        auto all = readStateLines(log);
        if (all.empty())
            return std::nullopt;
        return all.back();
    };
    bool standing = eventually(
        [&] {
            auto s = lastLine();
            if (!s || s->pets.size() != 5)
                return false;
            for (const auto& p : s->pets)
                if (p.support != "platform" || p.windowID != frame)
                    return false;
            return true;
        },
        30);
    if (!standing) {
        std::fprintf(stderr, "the five pets did not all land on the window\n");
        return 1;
    }
    // the landing's stretch and the first slow frames are over
    std::this_thread::sleep_for(std::chrono::seconds(4));

    const pid_t pid = app.pid();
    auto measure = [&](const std::function<void(Clock::time_point)>& during) {
        Part p;
        double cpu0 = processCpuSeconds(pid);
        long woken0 = mainThreadWakeups(pid);
        auto start = Clock::now();
        during(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
        p.wall = std::chrono::duration<double>(Clock::now() - start).count();
        p.cpu = processCpuSeconds(pid) - cpu0;
        p.wakeups = mainThreadWakeups(pid) - woken0;
        p.rssKB = residentKilobytes(pid);
        if (auto s = lastLine())
            p.hz = s->hz;
        return p;
    };

    std::printf("measuring\n");
    std::fflush(stdout);
    // Moving: up by 300 and down again, 5 pixels a move, 60 moves a second.
    Part moving = measure([&](Clock::time_point until) {
        int step = 0;
        auto next = Clock::now();
        while (Clock::now() < until) {
            int phase = step++ % 120;
            int up = phase < 60 ? phase : 120 - phase;
            std::int32_t xy[] = {0, 760 - 5 * up};
            xcb_configure_window(c, window.id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                                 reinterpret_cast<const std::uint32_t*>(xy));
            xcb_flush(c);
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        std::int32_t home[] = {0, 760};
        xcb_configure_window(c, window.id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                             reinterpret_cast<const std::uint32_t*>(home));
        xcb_flush(c);
    });
    if (!shot.empty())
        std::system(("DISPLAY=" + display + " import -window root " + shot).c_str());
    auto riders = lastLine();
    int onWindow = 0;
    if (riders)
        for (const auto& p : riders->pets)
            onWindow += p.support == "platform" && p.windowID == frame ? 1 : 0;

    // Still: the window back in its place, the pets resting on it; the rate settles first.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // Sampled every half second with the state line the program wrote last: a stretch counts as
    // still when the rate was the idle one at both of its ends.
    Part still;
    Part living = measure([&](Clock::time_point until) {
        double cpu = processCpuSeconds(pid);
        long woken = mainThreadWakeups(pid);
        auto at = Clock::now();
        auto quiet = [&] {
            auto s = lastLine();
            return s && s->hz <= 10.5;
        };
        bool wasQuiet = quiet();
        while (Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            double cpuNow = processCpuSeconds(pid);
            long wokenNow = mainThreadWakeups(pid);
            auto now = Clock::now();
            bool isQuiet = quiet();
            if (wasQuiet && isQuiet) {
                still.wall += std::chrono::duration<double>(now - at).count();
                still.cpu += cpuNow - cpu;
                still.wakeups += wokenNow - woken;
                still.hz = 10;
            }
            cpu = cpuNow;
            woken = wokenNow;
            at = now;
            wasQuiet = isQuiet;
        }
        still.rssKB = residentKilobytes(pid);
    });

    std::printf("five pets on a 1280 x 800 desktop, %d of them still on the window after the ride\n",
                onWindow);
    report("moving", moving, 2.0);
    report("living", living, 2.0);
    if (still.wall > 0)
        report("still", still, 0.5);
    else
        std::printf("still   no stretch at the idle rate: the pets were never all at rest\n");
    long rss = std::max({moving.rssKB, living.rssKB, still.rssKB});
    std::printf("memory  VmRSS %.1f MB (target 50 MB, %s)\n", double(rss) / 1024,
                rss <= 50 * 1024 ? "met" : "MISSED");

    app.stop();
    xcb_disconnect(c);
    return 0;
}
