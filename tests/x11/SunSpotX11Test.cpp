// The sun patch in the program as users start it, on a desktop with a window manager: forced on
// ("PX_SUN"), it lies on the floor where the event log says, and its pool shows on the screen.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <fstream>
#include <iterator>
#include <regex>

using namespace px::test;

namespace {

constexpr std::uint32_t ground = 0x204030; // the bare desktop
constexpr int screenHeight = pxtest::OverlayDesktop::height;

// Pixels of the pool's warm light (1.0, 0.88, 0.55) in [x0, x1) x [y0, y1) of the screen. Without a
// compositor only the middle of the pool, where its layers add up to more than half, shows.
int poolPixels(const Screenshot& shot, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, shot.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, shot.width); ++x) {
            std::uint32_t p = shot.pixels[std::size_t(y) * shot.width + x];
            int r = int(p >> 16 & 0xff), g = int(p >> 8 & 0xff), b = int(p & 0xff);
            n += r > 240 && g > 205 && g < 240 && b > 120 && b < 160 ? 1 : 0;
        }
    return n;
}

} // namespace

TEST(SunSpotOnX11, ThePatchLiesOnTheFloorWhereTheLogSays) {
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    ASSERT_TRUE(display.startWindowManager()) << "openbox did not start";
    xcb_connection_t* c = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    paintRoot(c, ground);

    TempDir home("px-sun-home");
    writeHousehold(home.path, nlohmann::json::array());
    auto app = startProgram(display.name(), home.path, {"PX_SUN=1"});

    std::smatch found;
    std::string events;
    static const std::regex line(R"(EVENT sun at x=(-?\d+) strength=(\d\.\d\d))");
    ASSERT_TRUE(eventually(
        [&] {
            std::ifstream in(debugLogFile(home.path));
            events.assign(std::istreambuf_iterator<char>(in), {});
            return std::regex_search(events, found, line);
        },
        20))
        << events;
    EXPECT_EQ(found[2].str(), "1.00") << "forced, the patch shines at full strength";
    const int x = std::stoi(found[1].str());
    // Forced at night it stands 6 % along the floor; by day somewhere along it.
    EXPECT_GE(x, 270);
    EXPECT_LE(x, pxtest::OverlayDesktop::width - 270);

    // The pool lies across the floor line: its upper half on the screen's last rows, around x.
    EXPECT_TRUE(eventually([&] {
        auto shot = Screenshot::grab(c);
        return shot && poolPixels(*shot, x - 60, screenHeight - 6, x + 60, screenHeight) > 200;
    })) << "no pool at x="
        << x;
    auto shot = Screenshot::grab(c);
    ASSERT_TRUE(shot);
    EXPECT_EQ(poolPixels(*shot, 0, 0, shot->width, screenHeight - 6), 0) << "nothing of it higher up";
    EXPECT_EQ(poolPixels(*shot, 0, 0, x - 60, screenHeight), 0);
    EXPECT_EQ(poolPixels(*shot, x + 60, 0, shot->width, screenHeight), 0);

    app.stop();
    xcb_disconnect(c);
}
