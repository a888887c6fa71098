#pragma once
// A private X server (Xvfb) for one test, optionally with a window manager (openbox) and a
// compositing manager (xcompmgr), and other processes on it: the tests own the whole desktop
// and leave nothing running.
#include "TestDisplay.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XOverlayHost.h"
#include "tests/common/TestShots.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pxtest {

using px::test::ChildProcess;

// A private Xvfb of 1280 x 800 at depth 24 (or of the size given), and what runs on it.
class OverlayDesktop {
  public:
    // The usual size; a desktop made with a size of its own has that one instead.
    static constexpr int width = 1280;
    static constexpr int height = 800;

    OverlayDesktop() : OverlayDesktop("1280x800x24") {}
    // `size` as Xvfb takes it: "1440x900x24".
    explicit OverlayDesktop(const std::string& size) : server_(size), name_(server_.display()) {}
    ~OverlayDesktop() {
        tray_.stop();
        compositor_.stop();
        wm_.stop();
    }

    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

    // Starts a window manager (openbox unless named) and waits until it manages the screen.
    bool startWindowManager(const std::string& which = "openbox") {
        return px::test::startWindowManager(wm_, name_, 30, which);
    }
    // Starts a compositing manager (plain xcompmgr unless given: `{"xcompmgr", "-c"}` draws
    // shadows) and waits until it owns the compositing selection; false when it is not installed.
    bool startCompositor(std::vector<std::string> command = {"xcompmgr"}) {
        if (!px::test::installed(command.front()))
            return false;
        compositor_ = ChildProcess(std::move(command), name_);
        return waitForSelection("_NET_WM_CM_S0");
    }

    // Starts a panel with a system tray (trayer, top right, 24 pixels high) and waits until it owns
    // the tray selection; false without trayer.
    bool startTray() {
        if (std::system("command -v trayer >/dev/null 2>&1") != 0)
            return false;
        tray_ = ChildProcess({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                              "--height", "24", "--SetDockType", "true", "--transparent", "false"},
                             name_);
        return waitForSelection("_NET_SYSTEM_TRAY_S0");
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
        if (auto line = o.process.line(5); line && line->rfind("window ", 0) == 0)
            o.id = xcb_window_t(std::stoul(line->substr(7)));
        return o;
    }

    // Runs xdotool on this display (XTEST): e.g. "mousemove --sync 10 20 click 1".
    int xdotool(const std::string& args) const {
        return std::system(("DISPLAY=" + name_ + " xdotool " + args + " >/dev/null 2>&1").c_str());
    }
    // Moves the pointer to root (x, y) and clicks the left button there.
    void clickAt(int x, int y) const {
        xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    // Splits the screen into two monitors, as a desk with two displays: the first (primary) keeps
    // the server's output on the left 1440 x 900, the second is a virtual one of 960 x 900 right of
    // it. For a desktop of 2400 x 900. (xrandr: libxcb's own request builder sends a short request
    // for this one.)
    bool splitIntoTwoMonitors() const {
        return px::test::runOnDisplay({"xrandr", "--setmonitor", "PX-LEFT", "1440/360x900/225+0+0", "screen"},
                                      name_) &&
               px::test::runOnDisplay(
                   {"xrandr", "--setmonitor", "PX-RIGHT", "960/240x900/225+1440+0", "none"}, name_) &&
               px::test::runOnDisplay({"xrandr", "--output", "screen", "--primary"}, name_);
    }

    // With PX_TEST_SHOTS, keeps a screenshot of the whole screen as `file` (a .png) to look at.
    void keepScreenshot(const std::string& file) const {
        if (auto dir = px::test::testShotsFolder())
            px::test::runOnDisplay({"import", "-window", "root", (*dir / file).string()}, name_);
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
    bool waitForSelection(const char* name) {
        return waitFor([&](xcb_connection_t* c) {
            auto* r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, name)), nullptr);
            bool has = r && r->owner != XCB_NONE;
            std::free(r);
            return has;
        });
    }

    px::test::XvfbServer server_;
    std::string name_;
    ChildProcess wm_;
    ChildProcess compositor_;
    ChildProcess tray_;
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

// The kinds of desktop the overlay tests run on.
struct Desktop {
    const char* name;
    // none (nullptr), "openbox", "icewm", ... (see px::test::windowManagerCommand())
    const char* windowManager;
    // none (empty), or the compositing manager's command
    std::vector<std::string> compositor;
};

// Test output names the desktop rather than printing its bytes.
inline void PrintTo(const Desktop& d, std::ostream* os) {
    *os << d.name;
}

// A test on its own desktop with openbox and a panel tray, as a user's session has them, and a
// connection of its own to look at the screen. Skipped without trayer.
class TrayDesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        ASSERT_TRUE(display.startWindowManager()) << "openbox did not start";
        if (!display.startTray())
            GTEST_SKIP() << "no trayer here";
        c = xcb_connect(display.name().c_str(), nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    void TearDown() override {
        if (c)
            xcb_disconnect(c);
    }

    OverlayDesktop display;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
};

// A test on its own desktop, with our overlay host on its own X connection and one window of
// another process (blue) under where the overlays go.
class OverlayHostTest : public ::testing::TestWithParam<Desktop> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        if (const char* wm = GetParam().windowManager) {
            if (!px::test::installed(wm))
                GTEST_SKIP() << "no " << wm << " here";
            ASSERT_TRUE(display.startWindowManager(wm)) << wm << " did not start";
        }
        const bool composited = !GetParam().compositor.empty();
        if (composited && !display.startCompositor(GetParam().compositor)) {
            GTEST_SKIP() << "no " << GetParam().compositor.front() << " here";
        }
        auto opened = px::XConnection::open(display.name().c_str());
        ASSERT_TRUE(opened.has_value()) << opened.error().describe();
        conn = *opened;
        host = std::make_unique<px::XOverlayHost>(conn);
        ASSERT_EQ(host->compositing(), composited);
        below = display.openWindow(150, 500, 300, 250, "3060c0");
        ASSERT_NE(below.id, 0u);
    }

    // Frames until `done` holds (each frame: events in, changes out), at most `seconds`.
    bool frames(const std::function<bool()>& done, double seconds = 3) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            host->flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            conn->dispatch();
            if (done())
                return true;
        }
        return false;
    }
    std::uint32_t pixel(int rootX, int rootY) { return screenPixel(conn->raw(), conn->root(), rootX, rootY); }
    // Requests sent on the connection since the last call (the probe itself not counted).
    int requestsSince() {
        auto cookie = xcb_get_input_focus(conn->raw());
        std::free(xcb_get_input_focus_reply(conn->raw(), cookie, nullptr));
        int n = int(cookie.sequence - lastSeq) - 1;
        lastSeq = cookie.sequence;
        return n;
    }

    OverlayDesktop display;
    std::shared_ptr<px::XConnection> conn;
    std::unique_ptr<px::XOverlayHost> host;
    OverlayDesktop::OtherWindow below;
    unsigned lastSeq = 0;
};

} // namespace pxtest
