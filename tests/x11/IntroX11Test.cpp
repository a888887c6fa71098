// The pets' introduction in the program as users start it ("PX_INTRO"), on a private X server with
// openbox and a window of another application under the pets: hello bubbles over the pets that
// let clicks through, then the tips, of which a click closes one.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "app/onboarding/Intro.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

using namespace px::test;

namespace {

// The speech bubbles on screen: overlays of bubble size (100 to 270 wide, lower than a pet) that
// show the bubble's light cream inside their left edge.
std::vector<RootRect> bubbles(xcb_connection_t* c) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto cream = [&](int x, int y) {
        const std::uint32_t p = pxtest::screenPixel(c, root, x, y);
        return (p >> 16 & 0xff) > 220 && (p >> 8 & 0xff) > 220 && (p & 0xff) > 220;
    };
    std::vector<RootRect> out;
    for (const auto& r : overlayWindows(c))
        if (r.width >= 100 && r.width <= 270 && r.height >= 40 && r.height < 120 &&
            cream(r.x + 6, r.y + r.height / 2))
            out.push_back(r);
    return out;
}

struct IntroDesktop {
    pxtest::OverlayDesktop display{"1440x900x24"};
    pxtest::OverlayDesktop::OtherWindow below;
    ChildProcess program;
    TempDir home{"px-intro-home"};
    xcb_connection_t* c = nullptr;

    IntroDesktop() {
        if (!display.ok() || !display.startWindowManager())
            return;
        // Another application's window under the lower part of the screen, which tells its clicks.
        below = display.openWindow(0, 420, 1440, 480, "3060c0");
        if (below.id != 0)
            c = xcb_connect(display.name().c_str(), nullptr);
    }
    ~IntroDesktop() {
        program.stop();
        if (c)
            xcb_disconnect(c);
    }
    std::string logText() const { return debugLogText(home.path); }
    bool logHas(const std::string& what) const { return logText().find(what) != std::string::npos; }
    // The program's time when its log first says `what`: that of the state line before it.
    std::optional<double> loggedAt(const std::string& what) const {
        std::istringstream in(logText());
        double t = 0;
        for (std::string line; std::getline(in, line);) {
            if (auto s = parseStateLine(line))
                t = s->t;
            else if (line.find(what) != std::string::npos)
                return t;
        }
        return std::nullopt;
    }
    // The click window's next report of a press, within `seconds`.
    std::optional<std::string> press(double seconds) {
        while (auto line = below.process.line(seconds))
            if (line->rfind("press ", 0) == 0)
                return line;
        return std::nullopt;
    }
};

} // namespace

TEST(IntroOnX11, PetsGreetWithBubblesAndTheTipsFollow) {
    IntroDesktop d;
    ASSERT_NE(d.c, nullptr);
    writeHousehold(d.home.path,
                   nlohmann::json::array({catProfile("id-0", "Nelo"), catProfile("id-1", "Trixa")}));
    d.program = startProgram(d.display.name(), d.home.path, {"PX_INTRO=1"});

    ASSERT_TRUE(eventually([&] { return d.logHas("EVENT intro starts"); }, 20)) << d.logText();
    ASSERT_TRUE(eventually([&] { return d.logHas("EVENT intro Nelo"); }, 30)) << d.logText();
    // Nelo's hello bubble stands over Nelo, fully faded in after a moment.
    std::vector<RootRect> shown;
    ASSERT_TRUE(eventually([&] { return !(shown = bubbles(d.c)).empty(); }, 10));
    d.display.keepScreenshot("intro-hello.png");
    const RootRect hello = shown.front();
    EXPECT_GT(hello.y + hello.height, 600) << "over the pets on the floor";
    // A hello bubble takes no click: the window below gets it (its title row is above the pet).
    const int helloX = hello.x + hello.width / 2, helloY = hello.y + 14;
    d.display.clickAt(helloX, helloY);
    auto press = d.press(10);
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
    RootRect tip;
    ASSERT_TRUE(eventually(
        [&] {
            for (const auto& b : bubbles(d.c))
                if (std::abs(b.y + b.height - anchorY) <= 2 && b.x <= anchorX && anchorX <= b.x + b.width) {
                    tip = b;
                    return true;
                }
            return false;
        },
        10));
    d.display.keepScreenshot("intro-tip.png");
    // Just above the tip (where no pet is) the window below gets the click.
    const int aboveX = tip.x + tip.width / 2, aboveY = tip.y - 12;
    d.display.clickAt(aboveX, aboveY);
    press = d.press(10);
    ASSERT_TRUE(press);
    EXPECT_EQ(*press, "press " + std::to_string(aboveX) + " " + std::to_string(aboveY) + " 1");
    // A click on the tip closes it: the next tip follows within a moment, not after its 9 s. The
    // tip stands over the pet nearest the pointer and follows it, and a pet whose greeting is over
    // may walk off meanwhile: the tip is looked for again, by its size, before the click. (The
    // window below came to the front with its click; the overlays are put back over it on the
    // next frame: a bubble counts once the screen shows it.)
    RootRect now;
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
        d.display.keepScreenshot("intro-tip-lost.png");
    ASSERT_TRUE(again) << "the tip at " << tip.x << "," << tip.y << " is no longer shown\n" << d.logText();
    d.display.clickAt(now.x + now.width / 2, now.y + 14);
    ASSERT_TRUE(eventually([&] { return d.logHas(": Hier oben im Menü: Laserpointe"); }, 30)) << d.logText();
    // The next tip came, so the click was handled: had it gone through, the window below would
    // have told it by now.
    EXPECT_FALSE(d.press(1)) << "the tip let the click through";
    // ... and it came in the program's time before the clicked tip's life was over.
    const auto first = d.loggedAt(": Pack eine Katze mit der Maus u"),
               next = d.loggedAt(": Hier oben im Menü");
    ASSERT_TRUE(first && next);
    EXPECT_LT(*next - *first, px::Intro::tipLife) << d.logText();
    d.display.keepScreenshot("intro-menu-tip.png");
    // Without a tray the menu tip hangs at the top right of the screen, inside it.
    ASSERT_TRUE(eventually([&] { return !(shown = bubbles(d.c)).empty(); }, 10));
    EXPECT_LT(shown.front().y, 100);
    EXPECT_LE(shown.front().x + shown.front().width, 1440 - 8);
}
