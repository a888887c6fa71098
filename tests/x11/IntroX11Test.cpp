// The pets' introduction in the program as users start it ("PX_INTRO"), on a private X server with
// openbox and a window of another application under the pets: hello bubbles over the pets that
// let clicks through, then the tips, of which a click closes one.
#include "ProgramDesktop.h"
#include "TestDisplay.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestShots.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

using namespace px::test;

namespace {

struct Shown {
    int x = 0, y = 0, width = 0, height = 0;
};

// Whether the screen shows a light cream at root (x, y).
bool cream(xcb_connection_t* c, int x, int y) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* img = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, std::int16_t(x), std::int16_t(y), 1, 1, ~0u),
        nullptr);
    if (!img)
        return false;
    const std::uint8_t* d = xcb_get_image_data(img);
    const bool light = xcb_get_image_data_length(img) >= 3 && d[0] > 220 && d[1] > 220 && d[2] > 220;
    std::free(img);
    return light;
}

// The speech bubbles on screen: mapped override-redirect windows of bubble size (100 to 270 wide,
// lower than a pet) that show the bubble's cream inside their left edge.
std::vector<Shown> bubbles(xcb_connection_t* c) {
    std::vector<Shown> out;
    walkWindows(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, [&](xcb_window_t w, int depth) {
        if (depth != 0)
            return;
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        if (a && g && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE && g->width >= 100 &&
            g->width <= 270 && g->height >= 40 && g->height < 120 && cream(c, g->x + 6, g->y + g->height / 2))
            out.push_back({g->x, g->y, g->width, g->height});
        std::free(a);
        std::free(g);
    });
    return out;
}

struct IntroDesktop {
    XvfbServer server;
    ChildProcess wm, below, program;
    TempDir home{"px-intro-home"};
    xcb_connection_t* c = nullptr;

    IntroDesktop() {
        startWindowManager(wm, server.display());
        // Another application's window under the lower part of the screen, which tells its clicks.
        below =
            ChildProcess({std::string(PX_BIN_DIR) + "/px_click_window", "0", "420", "1440", "480", "3060c0"},
                         server.display());
        below.line(5);
        c = xcb_connect(server.display().c_str(), nullptr);
    }
    ~IntroDesktop() {
        program.stop();
        if (c)
            xcb_disconnect(c);
    }
    std::string logText() const {
        std::ifstream in(debugLogFile(home.path));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool logHas(const std::string& what) const { return logText().find(what) != std::string::npos; }
    void click(int x, int y) {
        runOnDisplay({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"},
                     server.display());
    }
    // The click window's next report of a press, within `seconds`.
    std::optional<std::string> press(double seconds) {
        while (auto line = below.line(seconds))
            if (line->rfind("press ", 0) == 0)
                return line;
        return std::nullopt;
    }
    // PX_TEST_SHOTS keeps a screenshot to look at.
    void screenshot(const std::string& name) {
        if (auto dir = px::test::testShotsFolder())
            runOnDisplay({"import", "-window", "root", (*dir / name).string()}, server.display());
    }
};

} // namespace

TEST(IntroOnX11, PetsGreetWithBubblesAndTheTipsFollow) {
    IntroDesktop d;
    ASSERT_NE(d.c, nullptr);
    writeHousehold(d.home.path,
                   nlohmann::json::array({catProfile("id-0", "Nelo"), catProfile("id-1", "Trixa")}));
    d.program = startProgram(d.server.display(), d.home.path, {"PX_INTRO=1"});

    ASSERT_TRUE(eventually([&] { return d.logHas("EVENT intro starts"); }, 20)) << d.logText();
    ASSERT_TRUE(eventually([&] { return d.logHas("EVENT intro Nelo"); }, 30)) << d.logText();
    // Nelo's hello bubble stands over Nelo, fully faded in after a moment.
    std::vector<Shown> shown;
    ASSERT_TRUE(eventually([&] { return !(shown = bubbles(d.c)).empty(); }, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    d.screenshot("intro-hello.png");
    const Shown hello = shown.front();
    EXPECT_GT(hello.y + hello.height, 600) << "over the pets on the floor";
    // A hello bubble takes no click: the window below gets it (its title row is above the pet).
    const int helloX = hello.x + hello.width / 2, helloY = hello.y + 14;
    d.click(helloX, helloY);
    auto press = d.press(3);
    ASSERT_TRUE(press);
    EXPECT_EQ(*press, "press " + std::to_string(helloX) + " " + std::to_string(helloY) + " 1");

    ASSERT_TRUE(eventually([&] { return d.logHas("EVENT intro Trixa"); }, 45)) << d.logText();
    EXPECT_LT(d.logText().find("EVENT intro Nelo"), d.logText().find("EVENT intro Trixa"));

    // Then the first tip, at the pet nearest the pointer.
    ASSERT_TRUE(eventually([&] { return d.logHas("EVENT intro tip at "); }, 30)) << d.logText();
    EXPECT_TRUE(d.logHas(": Pack eine Katze mit der Maus u")) << d.logText();
    // The tip stands on its anchor: the bubble whose bottom is at the anchor, around its x.
    std::smatch at;
    const std::string log = d.logText();
    ASSERT_TRUE(std::regex_search(log, at, std::regex(R"(intro tip at (-?\d+),(-?\d+))")));
    const int anchorX = std::stoi(at[1]), anchorY = 900 - std::stoi(at[2]);
    Shown tip;
    ASSERT_TRUE(eventually(
        [&] {
            for (const auto& b : bubbles(d.c))
                if (std::abs(b.y + b.height - anchorY) <= 2 && b.x <= anchorX && anchorX <= b.x + b.width) {
                    tip = b;
                    return true;
                }
            return false;
        },
        5));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    d.screenshot("intro-tip.png");
    // Just above the tip (where no pet is) the window below gets the click.
    const int aboveX = tip.x + tip.width / 2, aboveY = tip.y - 12;
    d.click(aboveX, aboveY);
    press = d.press(3);
    ASSERT_TRUE(press);
    EXPECT_EQ(*press, "press " + std::to_string(aboveX) + " " + std::to_string(aboveY) + " 1");
    // A click on the tip closes it: the next tip follows within a moment, not after its 9 s. The
    // tip stands over the pet nearest the pointer and follows it, and a pet whose greeting is over
    // may walk off meanwhile: the tip is looked for again, by its size, before the click. (The
    // window below came to the front with its click; the overlays are put back over it on the
    // next frame.)
    Shown now;
    const bool again = eventually(
        [&] {
            for (const auto& b : bubbles(d.c))
                if (b.width == tip.width && b.height == tip.height) {
                    now = b;
                    return true;
                }
            return false;
        },
        6);
    if (!again)
        d.screenshot("intro-tip-lost.png");
    ASSERT_TRUE(again) << "the tip at " << tip.x << "," << tip.y << " is no longer shown\n" << d.logText();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    d.click(now.x + now.width / 2, now.y + 14);
    EXPECT_FALSE(d.press(0.5)) << "the tip took the click";
    ASSERT_TRUE(eventually([&] { return d.logHas(": Hier oben im Menü: Laserpointe"); }, 3)) << d.logText();
    d.screenshot("intro-menu-tip.png");
    // Without a tray the menu tip hangs at the top right of the screen, inside it.
    ASSERT_TRUE(eventually([&] { return !(shown = bubbles(d.c)).empty(); }, 3));
    EXPECT_LT(shown.front().y, 100);
    EXPECT_LE(shown.front().x + shown.front().width, 1440 - 8);
}
