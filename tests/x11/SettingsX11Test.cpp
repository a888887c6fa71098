// The settings window of the running program on a desktop with a window manager: a second start
// opens it; adding a cat brings a fourth pet onto the desktop; a new look changes the pet's
// pixels on screen; removing a cat asks first. Clicked and typed with xdotool, as a user would.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <xcb/xcb.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The last state line of the debug log (names may hold blanks, so it is read as text).
std::string lastStateLine(const fs::path& log) {
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line))
        if (line.rfind("t=", 0) == 0)
            last = line;
    return last;
}

int petsIn(const std::string& stateLine) {
    int n = 0;
    for (auto at = stateLine.find(" | "); at != std::string::npos; at = stateLine.find(" | ", at + 1))
        ++n;
    return n;
}

// Waits for a process to end by itself, leaving it to be collected by its owner; false when it
// still runs after `seconds`.
bool ended(pid_t pid, double seconds) {
    return px::test::eventually(
        [&] {
            siginfo_t info{};
            return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
        },
        seconds);
}

// The client window of a mapped top-level titled "Purrmanorix" of the given size.
std::optional<px::test::RootRect> titledWindow(xcb_connection_t* c, xcb_window_t root, int width,
                                               int height) {
    std::optional<px::test::RootRect> found;
    px::test::walkWindows(c, root, [&](xcb_window_t w, int) {
        if (found || px::test::windowProperty(c, w, XCB_ATOM_WM_NAME) != "Purrmanorix")
            return;
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        auto r = px::test::rootRect(c, w);
        if (viewable && r && r->width == width && r->height == height)
            found = r;
    });
    return found;
}

// How many mapped top-level windows the window manager shows (frames included).
int mappedTopLevels(xcb_connection_t* c, xcb_window_t root) {
    int n = 0;
    px::test::walkWindows(c, root, [&](xcb_window_t w, int depth) {
        if (depth != 0)
            return;
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect)
            ++n;
        std::free(a);
    });
    return n;
}

class Settings : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        ASSERT_TRUE(display.startWindowManager()) << "openbox did not start";
        c = xcb_connect(display.name().c_str(), nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        px::test::paintRoot(c, ground);
    }
    void TearDown() override {
        if (c)
            xcb_disconnect(c);
    }
    void click(int x, int y) {
        display.xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    void keys(const std::string& k) { display.xdotool("key --delay 120 " + k); }
    fs::path log() const { return px::test::debugLogFile(home.path); }
    void shot(const std::string& name) {
        if (const char* dir = std::getenv("PX_SETTINGS_SHOTS"))
            std::system(("DISPLAY=" + display.name() + " import -window root " + std::string(dir) + "/" +
                         name + ".png")
                            .c_str());
    }
    // Pixels of one colour on screen outside the settings window.
    int colourOutside(const px::test::RootRect& window, std::uint32_t rgb) {
        auto s = px::test::Screenshot::grab(c);
        if (!s)
            return -1;
        int n = 0;
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < s->width; ++x) {
                const bool inside = x >= window.x - 10 && x < window.x + window.width + 10 &&
                                    y >= window.y - 40 && y < window.y + window.height + 10;
                if (!inside && (s->pixels[std::size_t(y) * s->width + x] & 0xffffff) == rgb)
                    ++n;
            }
        return n;
    }

    static constexpr std::uint32_t ground = 0x203040;
    pxtest::OverlayDesktop display;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    px::test::TempDir home{"px-settings"};
};

} // namespace

TEST_F(Settings, ASecondStartOpensItAndCatsAreAddedRecolouredAndRemovedOnTheDesktop) {
    // Three ginger cats: nothing on the desktop wears the black coat chosen below.
    px::test::writeHousehold(home.path, {px::test::catProfile("a1", "Ada", "solid", "#E0A060"),
                                         px::test::catProfile("b2", "Bo", "solid", "#E0A060"),
                                         px::test::catProfile("c3", "Cleo", "solid", "#E0A060")});
    auto app = px::test::startProgram(display.name(), home.path);
    ASSERT_TRUE(px::test::eventually([&] { return petsIn(lastStateLine(log())) == 3; }, 60))
        << px::test::programOutput(home.path);

    // A second start asks the first to come forward and ends.
    auto second = px::test::startProgram(display.name(), home.path);
    EXPECT_TRUE(ended(second.pid(), 30)) << "the second start still runs";

    std::optional<px::test::RootRect> window;
    ASSERT_TRUE(
        px::test::eventually([&] { return (window = titledWindow(c, root, 760, 580)).has_value(); }, 30))
        << "no settings window";
    shot("settings-opened");

    // "+" at the foot of the list: a fourth cat, "Katze 4", selected and on the desktop.
    click(window->x + 39, window->y + 544);
    ASSERT_TRUE(px::test::eventually([&] { return petsIn(lastStateLine(log())) == 4; }, 60));
    EXPECT_NE(lastStateLine(log()).find("| Katze 4 "), std::string::npos) << lastStateLine(log());
    const auto stored = nlohmann::json::parse(readAll(px::test::defaultsFile(home.path)), nullptr, false);
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["Purrmanorix.settings.v1"]["cats"].size(), 4u);

    // "Vorlage" → "Schwarzer Kater" (the fourth preset): the new cat's coat turns up on the desktop.
    EXPECT_EQ(colourOutside(*window, 0x2E2D33), 0);
    click(window->x + 278, window->y + 263);
    keys("Down Down Down Down Return");
    EXPECT_TRUE(px::test::eventually([&] { return colourOutside(*window, 0x2E2D33) > 50; }, 30))
        << "the black coat is not on screen";
    shot("settings-recoloured");

    // "−" asks first: Escape keeps the cat, Return removes it.
    const int before = mappedTopLevels(c, root);
    click(window->x + 70, window->y + 544);
    ASSERT_TRUE(px::test::eventually([&] { return mappedTopLevels(c, root) > before; }, 20)) << "no question";
    shot("settings-remove-question");
    keys("Escape");
    ASSERT_TRUE(px::test::eventually([&] { return mappedTopLevels(c, root) == before; }, 20));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(petsIn(lastStateLine(log())), 4);
    click(window->x + 70, window->y + 544);
    ASSERT_TRUE(px::test::eventually([&] { return mappedTopLevels(c, root) > before; }, 20));
    keys("Return");
    EXPECT_TRUE(px::test::eventually([&] { return petsIn(lastStateLine(log())) == 3; }, 60));
    EXPECT_EQ(lastStateLine(log()).find("Katze 4"), std::string::npos);

    EXPECT_TRUE(app.running());
}
