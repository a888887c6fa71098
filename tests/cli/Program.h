#pragma once
// Starts the built program as a user would, in a folder of the test's own.
#include "tests/common/Spawn.h"
#include "tests/x11/TestDisplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace px::test {

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// How often `part` occurs in `text` (a log line said once, say).
inline std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// How long a test waits for the program to say or do something, or to end: a wait ends as soon as
// the program has done it, so the limit only has to be far beyond what a slow, busy machine takes.
inline constexpr double patience = 120;

// The X server the program runs on in these tests: one private Xvfb for the test process, started
// on first use. Its windows are ours alone; Qt still draws offscreen.
inline const std::string& testDisplay() {
    static XvfbServer server;
    return server.display();
}

// A run of the program in `dir`: its own config, data and runtime folders, offscreen Qt, the tests'
// own X server, standard output and error kept in files beside.
class Program {
  public:
    // `name` keeps the output of several runs in one folder apart. `display` replaces the tests' own
    // X server (an empty one: no DISPLAY at all). `beforeExec` runs in the child just before the
    // program starts (to change its environment or user, say).
    Program(const std::filesystem::path& dir, std::vector<std::string> args, std::string name = "",
            std::optional<std::string> display = std::nullopt, std::function<void()> beforeExec = {})
        : dir_(dir), name_(std::move(name)) {
        const std::string shown = display ? *display : testDisplay();
        // A previous run's output would pass for this one's.
        std::filesystem::remove(outFile());
        std::filesystem::remove(errFile());
        std::filesystem::create_directories(dir / ".runtime");
        std::filesystem::permissions(dir / ".runtime", std::filesystem::perms::owner_all);
        pid_ = spawn(std::string(PX_BIN_DIR) + "/purrmanorix", std::move(args), [&] {
            if (::chdir(dir.c_str()) != 0)
                _exit(126);
            ::setenv("XDG_CONFIG_HOME", (dir / ".config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (dir / ".data").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", (dir / ".runtime").c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
            if (shown.empty())
                ::unsetenv("DISPLAY");
            else
                ::setenv("DISPLAY", shown.c_str(), 1);
            if (!std::freopen(outFile().c_str(), "w", stdout) ||
                !std::freopen(errFile().c_str(), "w", stderr))
                _exit(126);
            if (beforeExec)
                beforeExec();
        });
        // No process: never signal or wait for pid -1, which would mean every process we may reach.
        if (pid_ < 0)
            done_ = true;
    }
    ~Program() { kill(); }

    // Exit status, or minus the signal that ended it. A program that has not ended within
    // `patience` is a failure of the test, reported with what the program printed; it is killed
    // then (and the status is -SIGKILL).
    int wait() {
        if (!waitFor(patience)) {
            ADD_FAILURE() << "the program still runs after " << patience << " s; it printed:\n"
                          << out() << err();
            kill();
        }
        return status_;
    }
    // The exit status once the program ended within `seconds`; absent while it still runs.
    std::optional<int> waitFor(double seconds) {
        for (int i = 0; !done_ && i <= int(seconds * 100); ++i) {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
                done_ = true;
                break;
            }
            ::usleep(10 * 1000);
        }
        return done_ ? std::optional<int>(status_) : std::nullopt;
    }
    // True once standard error holds `text`; false if the program ended or time ran out first.
    bool waitForErr(const std::string& text, double seconds = patience) {
        for (int i = 0; i < int(seconds * 20); ++i) {
            if (err().find(text) != std::string::npos)
                return true;
            if (done_)
                return false;
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
                done_ = true;
                return err().find(text) != std::string::npos;
            }
            ::usleep(50 * 1000);
        }
        return false;
    }
    // Only while it runs: once reaped, its number may belong to another process.
    void signal(int sig) {
        if (!done_)
            ::kill(pid_, sig);
    }

    // To the program's whole process group, as a terminal sends Ctrl-C to its job (the program
    // must have made a group of its own in `beforeExec`).
    void signalGroup(int sig) {
        if (!done_)
            ::kill(-pid_, sig);
    }

    std::string out() const { return readFile(outFile()); }
    std::string err() const { return readFile(errFile()); }
    std::filesystem::path configDir() const { return dir_ / ".config"; }

  private:
    void kill() {
        if (!done_) {
            ::kill(pid_, SIGKILL);
            int st = 0;
            ::waitpid(pid_, &st, 0);
            status_ = -SIGKILL;
            done_ = true;
        }
    }
    std::filesystem::path outFile() const { return dir_ / (".stdout" + name_); }
    std::filesystem::path errFile() const { return dir_ / (".stderr" + name_); }

    std::filesystem::path dir_;
    std::string name_;
    pid_t pid_ = -1;
    int status_ = -1;
    bool done_ = false;
};

struct Run {
    int status = -1;
    std::string out;
};

// Runs the program to its end.
inline Run runProgram(const std::filesystem::path& dir, std::vector<std::string> args) {
    Program p(dir, std::move(args));
    int status = p.wait();
    return {status, p.out()};
}

} // namespace px::test
