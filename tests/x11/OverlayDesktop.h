#pragma once
// A private X server (Xvfb) for one test, optionally with a window manager (openbox) and a
// compositing manager (xcompmgr), and other processes on it: the tests own the whole desktop
// and leave nothing running.
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pxtest {

// Another process, with its standard output readable line by line.
class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const std::vector<std::string>& argv, const std::string& display, int extraFd = -1) {
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlives a test that crashed
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            if (!display.empty())
                ::setenv("DISPLAY", display.c_str(), 1);
            std::vector<char*> args;
            for (auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            (void)extraFd;
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(out[1]);
        fd_ = out[0];
    }
    ChildProcess(ChildProcess&& o) noexcept { *this = std::move(o); }
    ChildProcess& operator=(ChildProcess&& o) noexcept {
        std::swap(pid_, o.pid_);
        std::swap(fd_, o.fd_);
        std::swap(buf_, o.buf_);
        return *this;
    }
    ~ChildProcess() { stop(); }

    pid_t pid() const { return pid_; }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    // The next line of output, without its line feed; nothing after `seconds`.
    std::optional<std::string> readLine(double seconds = 5) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (auto nl = buf_.find('\n'); nl != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return line;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || fd_ < 0)
                return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0)
                continue;
            char tmp[512];
            auto n = ::read(fd_, tmp, sizeof tmp);
            if (n <= 0)
                return std::nullopt;
            buf_.append(tmp, std::size_t(n));
        }
    }

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buf_;
};

// Xvfb on a free display number, 1280 x 800 at depth 24 with a black root.
class TestDisplay {
  public:
    static constexpr int width = 1280;
    static constexpr int height = 800;

    TestDisplay() {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        xvfbPid_ = ::fork();
        if (xvfbPid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlives a test that crashed
            ::close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                     "tcp", "-br", "-noreset", (char*)nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char ch;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &ch, 1) == 1 && ch != '\n')
            number += ch;
        ::close(fds[0]);
        if (!number.empty())
            name_ = ":" + number;
    }
    ~TestDisplay() {
        compositor_.stop();
        wm_.stop();
        if (xvfbPid_ > 0) {
            ::kill(xvfbPid_, SIGTERM);
            ::waitpid(xvfbPid_, nullptr, 0);
        }
    }

    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    pid_t xvfbPid() const { return xvfbPid_; }

    // Starts openbox and waits until it manages the screen.
    bool startWindowManager() {
        wm_ = ChildProcess({"openbox", "--sm-disable"}, name_);
        return waitForRootProperty("_NET_SUPPORTING_WM_CHECK");
    }
    // Starts xcompmgr and waits until it owns the compositing selection; false without it.
    bool startCompositor() {
        if (std::system("command -v xcompmgr >/dev/null 2>&1") != 0)
            return false;
        compositor_ = ChildProcess({"xcompmgr"}, name_);
        return waitForSelection("_NET_WM_CM_S0");
    }

    // A window of another process (tests/tools/px_click_window); its id once it is mapped.
    struct OtherWindow {
        ChildProcess process;
        xcb_window_t id = 0;
    };
    OtherWindow openWindow(int x, int y, int w, int h, const char* colour) {
        OtherWindow o;
        o.process = ChildProcess({std::string(PX_BIN_DIR) + "/px_click_window", std::to_string(x),
                                  std::to_string(y), std::to_string(w), std::to_string(h), colour},
                                 name_);
        if (auto line = o.process.readLine(); line && line->rfind("window ", 0) == 0)
            o.id = xcb_window_t(std::stoul(line->substr(7)));
        return o;
    }

    // Runs xdotool on this display (XTEST): e.g. "mousemove --sync 10 20 click 1".
    int xdotool(const std::string& args) const {
        return std::system(("DISPLAY=" + name_ + " xdotool " + args + " >/dev/null 2>&1").c_str());
    }

  private:
    template <class Check> bool waitFor(Check check) {
        xcb_connection_t* c = xcb_connect(name_.c_str(), nullptr);
        bool ok = false;
        for (int i = 0; i < 200 && !ok; ++i) {
            ok = check(c);
            if (!ok)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        xcb_disconnect(c);
        if (ok)
            std::this_thread::sleep_for(std::chrono::milliseconds(200)); // let it settle
        return ok;
    }
    static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    bool waitForRootProperty(const char* name) {
        return waitFor([&](xcb_connection_t* c) {
            xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            auto* r = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom(c, name), XCB_ATOM_ANY, 0, 1), nullptr);
            bool has = r && r->value_len > 0;
            std::free(r);
            return has;
        });
    }
    bool waitForSelection(const char* name) {
        return waitFor([&](xcb_connection_t* c) {
            auto* r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, name)), nullptr);
            bool has = r && r->owner != XCB_NONE;
            std::free(r);
            return has;
        });
    }

    pid_t xvfbPid_ = -1;
    std::string name_;
    ChildProcess wm_;
    ChildProcess compositor_;
};

// The colour on screen at a root pixel, as 0xRRGGBB.
inline std::uint32_t screenPixel(xcb_connection_t* c, xcb_window_t root, int x, int y) {
    auto* r =
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, 1, 1, ~0u), nullptr);
    std::uint32_t p = 0;
    if (r && xcb_get_image_data_length(r) >= 4)
        std::memcpy(&p, xcb_get_image_data(r), 4);
    std::free(r);
    return p & 0xffffff;
}

} // namespace pxtest
