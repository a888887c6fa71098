#pragma once
// Helpers for X11 tests that need a display of their own: a private Xvfb, other processes
// (windows of other applications, a window manager) and waiting for the server to settle.
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

extern char** environ;

namespace px::test {

// The little program that opens windows of "another application" for the tests.
inline const std::string testWindowTool = std::string(PX_BIN_DIR) + "/px_test_window";

// Ends a child process and waits for it: SIGTERM, up to five seconds, then SIGKILL. A window
// manager signalled right after its start may miss the signal (openbox does now and then), and a
// test must not hang on it. A child that leads a process group of its own (a ChildProcess) is ended
// with its group: what it started itself (a session bus and the services the bus started, say)
// goes with it. What is left of the group once the child has ended is killed while the ended child
// still holds its number, so that the group's number cannot belong to anyone else yet.
inline void endChild(pid_t pid) {
    const bool group = ::kill(-pid, SIGTERM) == 0;
    if (!group)
        ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return; // not ours to wait for
        if (info.si_pid == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(group ? -pid : pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
}

// A process started by the test and ended (SIGTERM, then reaped) when this goes.
class ChildProcess {
  public:
    ChildProcess() = default;
    // Starts `argv` with DISPLAY set to `display` (when not empty); its standard output is readable
    // through line().
    ChildProcess(std::vector<std::string> argv, const std::string& display) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "NO_AT_BRIDGE=", 13) != 0 &&
                std::strncmp(*e, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=", 33) != 0)
                env.emplace_back(*e);
        }
        if (!display.empty())
            env.push_back("DISPLAY=" + display);
        // No accessibility bridge: a GTK program (xfwm4, trayer) would have the session bus start
        // the accessibility bus, which outlives the test.
        env.emplace_back("NO_AT_BRIDGE=1");
        std::vector<char*> args, envp;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlives a test that crashed
            ::setpgid(0, 0);                    // a group of its own, ended with it (endChild())
            ::dup2(out[1], 1);
            int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0 && std::getenv("PX_TEST_CHILD_STDERR") == nullptr)
                ::dup2(null, 2);
            ::execvpe(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        // Also here: stop() may come before the child has run.
        if (pid_ > 0)
            ::setpgid(pid_, pid_);
        ::close(out[1]);
        out_ = out[0];
    }
    ChildProcess(ChildProcess&& o) noexcept : pid_(o.pid_), out_(o.out_), pending_(std::move(o.pending_)) {
        o.pid_ = -1, o.out_ = -1;
    }
    ChildProcess& operator=(ChildProcess&& o) noexcept {
        if (this != &o) {
            stop();
            pid_ = o.pid_, out_ = o.out_, pending_ = std::move(o.pending_);
            o.pid_ = -1, o.out_ = -1;
        }
        return *this;
    }
    ~ChildProcess() { stop(); }

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }

    // The next line the process prints, or nothing within `seconds`. A line only partly read when
    // the time is up is kept for the next call, so a short wait never loses a line.
    std::optional<std::string> line(double seconds = 10) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (auto nl = pending_.find('\n'); nl != std::string::npos) {
                std::string s = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return s;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (out_ < 0 || left.count() < 0)
                return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, int(std::min<long long>(left.count(), 50))) <= 0)
                continue;
            char buf[4096];
            auto n = ::read(out_, buf, sizeof buf);
            if (n <= 0) {
                // The end of the output: what is left is its last line.
                ::close(out_);
                out_ = -1;
                if (pending_.empty())
                    return std::nullopt;
                return std::exchange(pending_, {});
            }
            pending_.append(buf, std::size_t(n));
        }
    }

    // Waits up to `seconds` for the process to end by itself; its exit status (minus the signal
    // that ended it), after which nothing is left to stop. Nothing while it still runs.
    std::optional<int> waitForExit(double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (pid_ > 0) {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
            }
            if (std::chrono::steady_clock::now() >= until)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    void stop() {
        if (pid_ > 0) {
            endChild(pid_);
        }
        if (out_ >= 0)
            ::close(out_);
        pid_ = -1;
        out_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

// A private X server, so that a test sees only its own windows and leaves nothing behind.
class XvfbServer {
  public:
    explicit XvfbServer(const std::string& size = "1440x900x24") {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(fds[0]);
            int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0)
                ::dup2(null, 2), ::dup2(null, 1);
            std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-nolisten",
                     "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~XvfbServer() {
        if (pid_ > 0) {
            endChild(pid_);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// Tries `done` until it holds or `seconds` pass; true when it held.
inline bool eventually(const std::function<bool()>& done, double seconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// Runs `argv` with DISPLAY set to `display` and waits for its end; true when it ended with 0.
inline bool runOnDisplay(std::vector<std::string> argv, const std::string& display) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("DISPLAY", display.c_str(), 1);
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace detail {

inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

inline bool rootHasProperty(xcb_connection_t* c, xcb_window_t root, xcb_atom_t property) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, property, XCB_ATOM_ANY, 0, 1), nullptr);
    bool has = r && r->value_len > 0;
    std::free(r);
    return has;
}

// True while `window` is a direct child of the root (not taken into a window manager's frame).
inline bool atTopLevel(xcb_connection_t* c, xcb_window_t window, xcb_window_t root) {
    auto* r = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    bool top = r && r->parent == root;
    std::free(r);
    return top;
}

// The root's _NET_WORKAREA for the first desktop: x, y, width, height.
inline std::optional<std::array<std::uint32_t, 4>> workArea(xcb_connection_t* c, xcb_window_t root) {
    auto* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, internAtom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<std::array<std::uint32_t, 4>> area;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 16) {
        area.emplace();
        std::memcpy(area->data(), xcb_get_property_value(r), 16);
    }
    std::free(r);
    return area;
}

} // namespace detail

// The command that starts a window manager the tests know by its name: "openbox" (the usual
// one), "icewm" (with its own taskbar along the bottom), "xfwm4" (without its compositor) or
// "xfwm4-compositing" (with it; xfwm4 reads its settings over a session bus of its own then).
inline std::vector<std::string> windowManagerCommand(const std::string& name) {
    if (name == "icewm")
        return {"icewm"};
    if (name == "xfwm4")
        return {"xfwm4", "--compositor=off"};
    if (name == "xfwm4-compositing")
        return {"dbus-run-session", "xfwm4", "--compositor=on"};
    return {"openbox", "--sm-disable"};
}

// Whether the program `name` is installed.
inline bool installed(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts a window manager (openbox unless named, see windowManagerCommand()) on `display` into
// `wm` and waits until it manages the windows mapped from now on. Openbox announces itself
// (_NET_SUPPORTING_WM_CHECK) before its event loop runs; a map request that arrives in between is
// read during its start and then left waiting until some later event wakes it. So a window of our
// own is mapped and the root poked with a property change until the window manager takes that
// window into a frame; then the window goes again.
inline bool startWindowManager(ChildProcess& wm, const std::string& display, double seconds = 30,
                               const std::string& name = "openbox") {
    wm = ChildProcess(windowManagerCommand(name), display);
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t root = screen->root;
    xcb_atom_t check = detail::internAtom(c, "_NET_SUPPORTING_WM_CHECK");
    xcb_atom_t poke = detail::internAtom(c, "_PX_TEST_POKE");
    bool ok = eventually([&] { return detail::rootHasProperty(c, root, check); }, seconds);
    if (ok) {
        xcb_window_t probe = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        xcb_map_window(c, probe);
        std::uint32_t n = 0;
        ok = eventually(
            [&] {
                ++n;
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, poke, XCB_ATOM_CARDINAL, 32, 1, &n);
                return !detail::atTopLevel(c, probe, root);
            },
            seconds);
        xcb_destroy_window(c, probe);
        xcb_delete_property(c, root, poke);
        // gone from the window manager's list too, so that no test finds it there
        xcb_atom_t clientList = detail::internAtom(c, "_NET_CLIENT_LIST");
        ok =
            ok && eventually(
                      [&] {
                          auto* r = xcb_get_property_reply(
                              c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 1024), nullptr);
                          bool listed = false;
                          if (r && r->format == 32) {
                              auto* v = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
                              int count = xcb_get_property_value_length(r) / 4;
                              listed = std::find(v, v + count, probe) != v + count;
                          }
                          std::free(r);
                          return !listed;
                      },
                      seconds);
    }
    // icewm announces the room its taskbar takes a moment after it manages windows: a test that
    // reads the work area (where the floor is) would read it without the taskbar.
    if (ok && name == "icewm")
        ok = eventually(
            [&] {
                auto area = detail::workArea(c, root);
                return area && (*area)[1] + (*area)[3] < screen->height_in_pixels;
            },
            seconds);
    xcb_disconnect(c);
    return ok;
}

} // namespace px::test
