// The user's hand on a pet of the program as users start it, with a real pointer (XTEST through
// xdotool) on a private X server with openbox: a click pets, a press and a drag pick the pet up and
// carry it, a quick release throws it, and a click beside the pet reaches the window below. The
// pet is followed through the state lines of the debug log.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

using namespace px::test;

namespace {

// The pet as the last state line of the debug log shows it.
struct PetState {
    std::string support;
    double x = 0, y = 0;
    double affection = 0;
    bool purring = false;
};

std::optional<PetState> lastState(const std::filesystem::path& log, const std::string& name) {
    std::ifstream in(log);
    std::string last;
    for (std::string line; std::getline(in, line);)
        if (parseStateLine(line))
            last = line;
    auto parsed = parseStateLine(last);
    const PetSeen* seen = parsed ? parsed->pet(name) : nullptr;
    if (!seen)
        return std::nullopt;
    PetState s{seen->support, seen->x, seen->y};
    // the rest of the pet's piece: "... z=front PURR ... aff=0.31 plan=0"
    auto piece = last.substr(last.find(" | " + name + " "));
    piece = piece.substr(0, piece.find(" | ", 3));
    s.purring = piece.find(" PURR") != std::string::npos;
    if (auto at = piece.find(" aff="); at != std::string::npos)
        s.affection = std::stod(piece.substr(at + 5));
    return s;
}

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

} // namespace

TEST(TouchOnX11, ClickPetsDragCarriesReleaseThrowsAndBesideReachesTheWindowBelow) {
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok());
    ASSERT_TRUE(display.startWindowManager());
    const int height = pxtest::OverlayDesktop::height;
    // A window of another application under the whole desktop; its top is the screen's top, so the
    // pet stands on the floor in front of it.
    auto below = display.openWindow(0, 0, 1280, 800, "3050a0");
    ASSERT_NE(below.id, 0u);

    TempDir home("px-touch-home");
    // A sociable, bold cat: most pick-ups find it calm.
    auto cat = catProfile("id-Mia", "Mia");
    cat["personality"]["shyness"] = 0.0;
    cat["personality"]["sociability"] = 1.0;
    writeHousehold(home.path, nlohmann::json::array({cat}));
    auto program = startProgram(display.name(), home.path);
    const auto log = debugLogFile(home.path);

    auto state = [&] { return lastState(log, "Mia"); };
    auto standing = [&] {
        auto s = state();
        return s && (s->support == "floor" || s->support == "platform");
    };
    ASSERT_TRUE(eventually(standing, 30)) << "the pet never landed: " << programOutput(home.path);
    const double scale = 3; // the settings' default size
    // root pixels of a world point (y up from the screen's bottom)
    auto rootY = [&](double worldY) { return int(height - worldY); };
    auto move = [&](int x, int y) {
        display.xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
    };
    xcb_connection_t* conn = xcb_connect(display.name().c_str(), nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;

    // ---- a click pets: hearts above the head, the purr, a little more affection
    {
        pause(1.5); // settled after the landing
        auto s = state();
        ASSERT_TRUE(s);
        int x = int(s->x), y = rootY(s->y + 12 * scale);
        move(x, y);
        pause(0.3); // a frame or two: the figure takes the pointer
        display.xdotool("click 1");
        bool heart = eventually(
            [&] {
                for (int dy = 0; dy < int(30 * scale); dy += 2)
                    for (int dx = -int(16 * scale); dx < int(16 * scale); dx += 2)
                        if (pxtest::screenPixel(conn, root, x + dx, rootY(s->y + 20 * scale) - dy) ==
                            0xff6b8b)
                            return true;
                return false;
            },
            1.4);
        EXPECT_TRUE(heart) << "no heart above the pet";
        EXPECT_TRUE(eventually([&] {
            auto now = state();
            return now && now->purring && now->affection > s->affection;
        })) << "no purr after the petting";
        if (const char* dir = std::getenv("PX_TEST_SHOTS"))
            std::system(
                ("import -display " + display.name() + " -window root " + dir + "/touch-pet.png").c_str());
    }

    // ---- a click beside the pet reaches the window below
    {
        auto s = state();
        ASSERT_TRUE(s);
        int x = int(s->x) + int(s->x < 640 ? 60 * scale : -60 * scale), y = rootY(s->y + 12 * scale);
        move(x, y);
        pause(0.2);
        display.xdotool("click 1");
        auto line = below.process.line(3);
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, "press " + std::to_string(x) + " " + std::to_string(y) + " 1");
    }

    // ---- press and drag: the pet leaves the ground and follows the pointer; a quick release
    // throws it and it lands. An escaping pet may break free first: then the hand tries again.
    bool carried = false, thrown = false;
    for (int attempt = 0; attempt < 4 && !thrown; ++attempt) {
        ASSERT_TRUE(eventually(standing, 20));
        pause(0.8);
        auto s = state();
        ASSERT_TRUE(s);
        int x = int(s->x), y = rootY(s->y + 12 * scale);
        move(x, y);
        pause(0.3);
        display.xdotool("mousedown 1");
        const int gx = x, gy = y - 150;
        for (int step = 1; step <= 5; ++step)
            move(x, y - 30 * step);
        bool held = eventually(
            [&] {
                auto now = state();
                // the hand holds the pet 23 sprite pixels above its feet
                return now && now->support == "held" && std::abs(now->x - gx) <= 1 &&
                       std::abs(rootY(now->y + 23 * scale) - gy) <= 2;
            },
            1.2); // the state line comes every 0.5 s
        if (!held) {
            display.xdotool("mouseup 1");
            continue;
        }
        // carried across the desktop, the pet stays in the hand
        move(400, 350);
        carried = eventually(
            [&] {
                auto now = state();
                return now && now->support == "held" && std::abs(now->x - 400) <= 1;
            },
            1.2);
        if (!carried) {
            display.xdotool("mouseup 1");
            continue;
        }
        // a flick to the right while letting go: the pet flies on past the release point
        std::string flick;
        for (int i = 0; i < 4; ++i)
            flick += "mousemove_relative --sync -- 40 -10 sleep 0.01 ";
        display.xdotool(flick + "mouseup 1");
        const double release = 400 + 160;
        thrown = eventually(
            [&] {
                auto now = state();
                return now && now->support != "held" && now->support != "air" && now->x > release + 60;
            },
            10);
        if (const char* dir = std::getenv("PX_TEST_SHOTS"))
            std::system(
                ("import -display " + display.name() + " -window root " + dir + "/touch-thrown.png").c_str());
        // a pet that broke free in the meantime was not thrown: the hand tries again
    }
    EXPECT_TRUE(carried) << "the pet was never held";
    EXPECT_TRUE(thrown) << "the pet did not fly off past the release point";
    xcb_disconnect(conn);
}
