// The automatic laser in the program as users start it, on a desktop with a window manager: started
// by its test scenario ("PX_TEST_LASER"), the dot runs about near the pets, the event log names
// each of its targets, the pets run after it, and its red core shows on the screen.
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

struct Target {
    double x, y, petX;
};

std::vector<Target> targets(const std::string& events) {
    static const std::regex line(
        R"(EVENT laser target [^\n]* at (-?\d+),(-?\d+), pet at (-?\d+),(-?\d+), distance (\d+))");
    std::vector<Target> out;
    for (std::sregex_iterator it(events.begin(), events.end(), line), end; it != end; ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
    return out;
}

// Pixels of the dot's bright core: red with a little green and blue.
int corePixels(const Screenshot& shot) {
    int n = 0;
    for (std::uint32_t p : shot.pixels) {
        int r = int(p >> 16 & 0xff), g = int(p >> 8 & 0xff), b = int(p & 0xff);
        n += r > 230 && g > 60 && g < 240 && b > 50 && b < 220 && r - g > 20 ? 1 : 0;
    }
    return n;
}

} // namespace

TEST(LaserOnX11, TheAutomaticLaserRunsAndThePetsChaseTheDot) {
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    ASSERT_TRUE(display.startWindowManager()) << "openbox did not start";
    xcb_connection_t* c = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    paintRoot(c, 0x204030);

    TempDir home("px-laser-home");
    writeHousehold(home.path, nlohmann::json::array({catProfile("id-mia", "Mia"), catProfile("id-tom", "Tom"),
                                                     catProfile("id-ida", "Ida")}));
    auto app = startProgram(display.name(), home.path, {"PX_TEST_LASER=1"});
    const auto log = debugLogFile(home.path);
    auto events = [&] {
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // The dot picks one target after another near the pets.
    std::vector<Target> seen;
    ASSERT_TRUE(eventually([&] { return (seen = targets(events())).size() >= 6; }, 40)) << events();
    EXPECT_NE(events().find(" laser=true"), std::string::npos) << "the state line shows the laser on";
    for (const Target& t : seen) {
        EXPECT_GE(t.x, 10);
        EXPECT_LE(t.x, pxtest::OverlayDesktop::width - 10);
    }

    // The pets run after it: one of them comes close to where the dot went.
    bool near = false, ran = false;
    ASSERT_TRUE(eventually(
        [&] {
            auto lines = readStateLines(log);
            auto ts = targets(events());
            for (const auto& line : lines)
                for (const auto& pet : line.pets) {
                    ran = ran || pet.anim == "run";
                    for (const Target& t : ts)
                        near = near || std::fabs(pet.x - t.x) < 40;
                }
            return near && ran;
        },
        30))
        << "near=" << near << " ran=" << ran << "\n"
        << events();

    // Its core shows on the screen while it runs.
    EXPECT_TRUE(eventually([&] {
        auto shot = Screenshot::grab(c);
        return shot && corePixels(*shot) >= 4;
    })) << "no dot on the screen";
    if (const char* shot = std::getenv("PX_LASER_SHOT"))
        std::system(("DISPLAY=" + display.name() + " import -window root " + shot).c_str());

    app.stop();
    xcb_disconnect(c);
}
