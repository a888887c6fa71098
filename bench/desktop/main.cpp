// What the program costs on a desktop: the built purrmanorix with five pets on a private Xvfb
// (1280 x 800) with openbox, all five standing on one wide window of another process. Measured from
// /proc/<pid>: the CPU time of the program while its pets move (the window under them goes up and
// down as a drag moves it, 60 moves a second, so they ride at the display's rate) and while nothing
// moves, its memory (the pages only it has written, Private_Dirty, and VmRSS, which also counts
// the shared library pages every Qt program on the desktop shares), and how fast it starts: from
// the start of a fresh profile to its onboarding window, and from a signed-in household's restart
// to its first pet on the desktop.
//
// The pets choose what to do by themselves, so after the ride they may sit, sleep, groom or walk
// about: "living" is the whole quiet part, "still" only the half-second stretches in which the
// program ran at its idle rate (10 frames a second or less: nothing on the desktop moved).
//
// Targets: at most 1.5 % of one core while the pets ride a moving window, 0.6 % while they live
// on it, 0.2 % while nothing moves; Private_Dirty at most 8 MB and VmRSS at most 40 MB; the
// onboarding window within 1 s of the start, the first pet within 0.5 s of a restart.
//
//   bench_desktop [--seconds N]     each measured part lasts N seconds (default 15: 30 s in all)
//                 [--shot FILE.png] a screenshot of the desktop after the moving part
//                 [--env NAME=VALUE] one more variable for the program ("PX_HOUR=3": night, the
//                                   pets rest more)
//
// The floor: what a Qt program on the same desktop costs when it does nothing but wake up at 10,
// 30 and 60 frames a second (this program started again with --wake HZ), measured after the pets.
// On a virtual machine a wake-up alone can cost a good part of a target; the floor says how much
// of a figure is this machine's and how much the program's.
#include "app/onboarding/ui/OnboardingWindow.h"
#include "tests/common/TempDir.h"
#include "tests/x11/ProgramDesktop.h"

#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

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
    long rssKB = 0, privateKB = 0;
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

// The pages of memory only this process has written (its heap, stacks, the data of its libraries):
// what it costs the machine beyond the libraries every Qt program shares.
long privateDirtyKilobytes(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(f, line))
        if (line.starts_with("Private_Dirty:"))
            return std::strtol(line.c_str() + 14, nullptr, 10);
    return 0;
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

void report(const char* name, const Part& p, double target) {
    double share = p.wall > 0 ? 100 * p.cpu / p.wall : 0;
    std::printf("%-7s %5.1f s: %.2f %% of a core (target %.1f %%, %s), frame rate %.0f, %.0f wake-ups/s, "
                "private %.1f MB, VmRSS %.1f MB\n",
                name, p.wall, share, target, verdict(share <= target), p.hz,
                p.wall > 0 ? p.wakeups / p.wall : 0, double(p.privateKB) / 1024, double(p.rssKB) / 1024);
}

// Seconds from `start` until `shown` holds, looked for every 5 ms; negative when it did not within
// `limit` seconds.
double secondsUntil(Clock::time_point start, const std::function<bool()>& shown, double limit = 20) {
    while (Clock::now() - start < std::chrono::duration<double>(limit)) {
        if (shown())
            return std::chrono::duration<double>(Clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

void reportStart(const char* what, double seconds, double target) {
    if (seconds < 0)
        std::printf("start   %s: did not come (target %.1f s, MISSED)\n", what, target);
    else
        std::printf("start   %s in %.2f s (target %.1f s, %s)\n", what, seconds, target,
                    verdict(seconds <= target));
}

// The floor program: a Qt program on the display that only wakes `hz` times a second.
int wakeOnly(int argc, char** argv, int hz) {
    QGuiApplication qt(argc, argv);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [] {});
    timer.start(1000 / std::max(hz, 1));
    std::printf("waking\n");
    std::fflush(stdout);
    return qt.exec();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--wake")
        return wakeOnly(argc, argv, std::atoi(argv[2]));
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

    // A program just linked lies in the page cache unwritten for minutes, and smaps counts those
    // pages of its code as its own dirty memory: written out first, they count as what they are.
    ::sync();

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

    // A fresh profile, nobody signed in: the program opens its onboarding window.
    double toOnboarding = -1;
    {
        TempDir fresh("px-bench-onboarding");
        auto first = env;
        first.push_back("PX_TEST_TOKEN=");
        auto start = Clock::now();
        auto onboarding = startProgram(display, fresh.path, first);
        toOnboarding = secondsUntil(start, [&] {
            return titledWindow(c, "Purrmanorix", px::OnboardingWindow::width, px::OnboardingWindow::height)
                .has_value();
        });
        onboarding.stop();
    }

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
        p.privateKB = privateDirtyKilobytes(pid);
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
        still.privateKB = privateDirtyKilobytes(pid);
    });

    // The household again, as after a log-in: until its first pet shows on the desktop.
    app.stop();
    eventually([&] { return petWindows(c).empty(); });
    auto restartedAt = Clock::now();
    app = startProgram(display, home.path, env);
    double toFirstPet = secondsUntil(restartedAt, [&] { return !petWindows(c).empty(); });

    app.stop();

    // The floor, with the program gone: three programs that only wake, side by side.
    const int rates[] = {10, 30, 60};
    double floor[3] = {0, 0, 0};
    {
        std::vector<ChildProcess> wakers;
        for (int hz : rates)
            wakers.emplace_back(std::vector<std::string>{"/proc/self/exe", "--wake", std::to_string(hz)}, display);
        bool awake = true;
        for (auto& w : wakers)
            awake = awake && w.line(20).has_value();
        if (awake) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            double cpu0[3];
            for (int i = 0; i < 3; ++i)
                cpu0[i] = processCpuSeconds(wakers[std::size_t(i)].pid());
            auto start = Clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(std::max(seconds, 10.0)));
            double wall = std::chrono::duration<double>(Clock::now() - start).count();
            for (int i = 0; i < 3; ++i)
                floor[i] = 100 * (processCpuSeconds(wakers[std::size_t(i)].pid()) - cpu0[i]) / wall;
        }
    }

    std::printf("five pets on a 1280 x 800 desktop, %d of them still on the window after the ride\n",
                onWindow);
    report("moving", moving, 1.5);
    report("living", living, 0.6);
    if (still.wall > 0)
        report("still", still, 0.2);
    else
        std::printf("still   no stretch at the idle rate: the pets were never all at rest\n");
    long rss = std::max({moving.rssKB, living.rssKB, still.rssKB});
    long priv = std::max({moving.privateKB, living.privateKB, still.privateKB});
    std::printf("memory  Private_Dirty %.1f MB (target 8 MB, %s), VmRSS %.1f MB (target 40 MB, %s)\n",
                double(priv) / 1024, verdict(priv <= 8 * 1024), double(rss) / 1024,
                verdict(rss <= 40 * 1024));
    reportStart("to the onboarding window", toOnboarding, 1.0);
    reportStart("signed in, restarted, to the first pet", toFirstPet, 0.5);
    std::printf("floor   a Qt program that only wakes, on this machine now: %.2f %% at 10/s, %.2f %% at 30/s, "
                "%.2f %% at 60/s\n",
                floor[0], floor[1], floor[2]);

    xcb_disconnect(c);
    return 0;
}
