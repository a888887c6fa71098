// What the desktop overlays cost: 5 pets' overlays of 96 x 132 pixels move 2 px every frame at 30
// frames per second and change their frame 8 times a second (the pet view draws each new frame),
// for 10 s; then they stand still for 10 s. Prints the CPU time of this process (getrusage) and of the X
// server (/proc) for both.
//
// Starts its own Xvfb (1920 x 1080 x 24) unless --display :N names a running server (then the
// server's CPU is read only if --server-pid is given). --wm starts openbox, --compositor xcompmgr,
// --shot FILE.png keeps a screenshot taken after the moving part, --seconds N changes the 10 s.
#include "app/world/CatView.h"
#include "app/world/CatWindow.h"
#include "kit/model/CatProfile.h"
#include "kit/sprites/SpriteFactory.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XOverlayHost.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace px;
using Clock = std::chrono::steady_clock;

namespace {

pid_t spawn(std::vector<std::string> argv, const std::string& display) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!display.empty())
            ::setenv("DISPLAY", display.c_str(), 1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

pid_t startXvfb(std::string& display) {
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                 "-br", (char*)nullptr);
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char ch;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &ch, 1) == 1 && ch != '\n')
        number += ch;
    ::close(fds[0]);
    display = ":" + number;
    return number.empty() ? -1 : pid;
}

double userSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6;
}

double processSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double serverSeconds(pid_t pid) {
    if (pid <= 0)
        return 0;
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    auto close = s.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // fields after the name: state(3) ... utime(14) stime(15)
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// Sleeps until `until` the way the app's main loop does: woken early by X events (the socket
// notifier), which are then handed on, and back to sleep.
void waitForNextFrame(XConnection& x, Clock::time_point until) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now()).count();
        if (left <= 0)
            return;
        pollfd p{x.fd(), POLLIN, 0};
        if (::poll(&p, 1, int((left + 999) / 1000)) > 0) {
            x.dispatch();
        } else if (Clock::now() >= until) {
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string display;
    pid_t serverPid = -1, wmPid = -1, compositorPid = -1;
    bool wm = false, compositor = false;
    double seconds = 10;
    std::string shot; // a screenshot of the desktop after the moving part, to look at
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--display" && i + 1 < argc)
            display = argv[++i];
        else if (a == "--server-pid" && i + 1 < argc)
            serverPid = std::atoi(argv[++i]);
        else if (a == "--wm")
            wm = true;
        else if (a == "--compositor")
            compositor = true;
        else if (a == "--shot" && i + 1 < argc)
            shot = argv[++i];
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
    }
    bool ownServer = display.empty();
    if (ownServer) {
        serverPid = startXvfb(display);
        if (serverPid < 0) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
    }
    if (wm)
        wmPid = spawn({"openbox", "--sm-disable"}, display);
    if (compositor)
        compositorPid = spawn({"xcompmgr"}, display);
    if (wm || compositor)
        std::this_thread::sleep_for(std::chrono::seconds(1));

    int status = 0;
    {
        auto conn = XConnection::open(display.c_str());
        if (!conn) {
            std::fprintf(stderr, "%s\n", conn.error().describe().c_str());
            return 1;
        }
        XOverlayHost host(*conn);
        // Five pets at scale 3 (96 x 132 points) walking: the default cats' generated walk frames,
        // drawn by the pet view exactly as on the desktop.
        constexpr int count = 5;
        std::vector<SpriteAnimation> walks;
        for (const auto& profile : CatProfile::defaults())
            walks.push_back((*SpriteFactory::build(profile, false))[AnimKind::walk]);
        std::vector<std::unique_ptr<CatWindow>> windows;
        std::vector<std::unique_ptr<CatView>> views;
        std::vector<double> xs(count);
        for (int i = 0; i < count; ++i) {
            xs[i] = 100 + i * 300;
            windows.push_back(std::make_unique<CatWindow>(host, 3));
            views.push_back(std::make_unique<CatView>(windows[i]->overlay()));
            (*windows[i])->setFrame({xs[i], 50 + i * 150.0, 96, 132});
            (*windows[i])->setIgnoresMouse(false);
            (*windows[i])->orderFront();
        }

        // The frame timer alone, for reference: what the loop costs without any overlay work.
        auto idle = [&] {
            const auto period = std::chrono::microseconds(1'000'000 / 30);
            auto start = Clock::now(), next = start;
            double cpu0 = processSeconds();
            int frames = 0;
            while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
                ++frames;
                next += period;
                std::this_thread::sleep_until(next);
            }
            double wall = std::chrono::duration<double>(Clock::now() - start).count();
            std::printf("timer   %4d frames in %.1f s: process %.2f %% of a core (the frame timer alone)\n",
                        frames, wall, 100 * (processSeconds() - cpu0) / wall);
        };
        auto run = [&](bool moving) {
            const auto period = std::chrono::microseconds(1'000'000 / 30);
            auto start = Clock::now(), next = start;
            double cpu0 = processSeconds(), user0 = userSeconds(), server0 = serverSeconds(serverPid);
            int frames = 0;
            while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
                double t = std::chrono::duration<double>(Clock::now() - start).count();
                for (int i = 0; i < count; ++i) {
                    const auto& frames = walks[i % walks.size()].frames;
                    std::size_t index = moving ? std::size_t(t * 8 + i) % frames.size() : 0;
                    if (moving)
                        xs[i] = std::fmod(xs[i] + 2 - 100, 1600) + 100;
                    (*windows[i])->setFrame({xs[i], 50 + i * 150.0, 96, 132});
                    views[i]->show(frames[index], true, {});
                }
                host.flush();
                ++frames;
                next += period;
                waitForNextFrame(*conn.value(), next);
            }
            double wall = std::chrono::duration<double>(Clock::now() - start).count();
            double cpu = processSeconds() - cpu0, user = userSeconds() - user0;
            double server = serverSeconds(serverPid) - server0;
            std::printf(
                "%-7s %4d frames in %.1f s: process %.2f %% of a core (user %.2f %%, %.2f ms per frame)",
                moving ? "moving" : "still", frames, wall, 100 * cpu / wall, 100 * user / wall,
                1000 * cpu / frames);
            if (serverPid > 0)
                std::printf(", X server %.2f %%", 100 * server / wall);
            std::printf("\n");
            return 100 * cpu / wall;
        };
        std::printf("5 overlays 96x132, %s%s\n", wm ? "openbox" : "no window manager",
                    host.compositing() ? ", composited (ARGB + input shape)" : ", bounding shape");
        idle();
        run(true); // warm-up is part of the figure: nothing is cached ahead
        if (!shot.empty())
            std::system(
                ("import -display " + display + " -window root -crop 1700x900+0+100 " + shot).c_str());
        run(false);
    }
    for (pid_t p : {compositorPid, wmPid}) {
        if (p > 0) {
            ::kill(p, SIGTERM);
            ::waitpid(p, nullptr, 0);
        }
    }
    if (ownServer) {
        ::kill(serverPid, SIGTERM);
        ::waitpid(serverPid, nullptr, 0);
    }
    return status;
}
