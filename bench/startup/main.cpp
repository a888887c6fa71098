// Start-up time of the program as a user starts it: from the fork until the program says its event
// loop runs, over several fresh starts (each with empty settings folders), on the current display
// (or offscreen without one). Build with -DCMAKE_BUILD_TYPE=Release -DPX_BENCH=ON; the target is
// 0.5 s at most.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Seconds until the line appears, or a negative number when it did not within 10 s.
double oneStart(const fs::path& home) {
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home / "rt").c_str(), 1);
        if (!std::getenv("DISPLAY"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::string bin = std::string(PX_BIN_DIR) + "/purrmanorix";
        ::execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    double seconds = -1;
    while (seconds < 0) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            break;
        char buf[512];
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, std::size_t(n));
        if (text.find("event loop running") != std::string::npos)
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    ::kill(pid, SIGTERM);
    int st = 0;
    ::waitpid(pid, &st, 0);
    ::close(out[0]);
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        char tmpl[] = "/tmp/px-startup-XXXXXX";
        fs::path home = ::mkdtemp(tmpl);
        fs::create_directories(home / "rt");
        fs::permissions(home / "rt", fs::perms::owner_all);
        double t = oneStart(home);
        fs::remove_all(home);
        if (t < 0) {
            std::printf("start %d: the program did not reach its event loop\n", i + 1);
            return 1;
        }
        times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "start to event loop over %d starts: min %.3f s, median %.3f s, max %.3f s (target 0.500 s)\n", runs,
        times.front(), times[times.size() / 2], times.back());
    return times[times.size() / 2] <= 0.5 ? 0 : 2;
}
