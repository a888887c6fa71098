// The user's return as the program sees it on a private X server: after a few seconds without
// input ("PX_GREET_MIN") a move of the real pointer is a return, and the household comes to it.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace px::test;

TEST(GreetingOnX11, AfterAnAbsenceThePetsComeToThePointer) {
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    ASSERT_TRUE(display.startWindowManager()) << "openbox did not start";

    TempDir home("px-greet-home");
    // Four sociable cats: each greets with a chance of more than four in five.
    nlohmann::json cats = nlohmann::json::array();
    for (const char* name : {"Anni", "Bela", "Cleo", "Dora"}) {
        auto cat = catProfile(std::string("id-") + name, name);
        cat["personality"]["sociability"] = 1.0;
        cats.push_back(cat);
    }
    writeHousehold(home.path, cats);
    const auto log = debugLogFile(home.path);
    auto program = startProgram(display.name(), home.path, {"PX_GREET_MIN=3"});
    auto xdotool = [&](const std::string& args) { return display.xdotool(args); };
    auto last = [&] {
        auto lines = readStateLines(log);
        return lines.empty() ? StateLine{} : lines.back();
    };
    auto events = [&] {
        std::ifstream in(log);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    // The pets have landed; the pointer rests far from them all.
    ASSERT_TRUE(eventually(
        [&] {
            auto s = last();
            if (s.pets.size() != 4)
                return false;
            for (auto& p : s.pets)
                if (p.support != "floor" && p.support != "platform")
                    return false;
            return true;
        },
        30))
        << programOutput(home.path);
    auto far = [&](double x) {
        for (auto& p : last().pets)
            if (std::abs(p.x - x) < 300)
                return false;
        return true;
    };
    int pointerX = 640;
    for (int x : {100, 1180, 400, 880, 640})
        if (far(x))
            pointerX = x;
    xdotool("mousemove --sync " + std::to_string(pointerX) + " 700");
    // The X server's own count of the time since the last input, which the program reads too.
    xcb_connection_t* c = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto idle = [&] {
        auto* r = xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, root), nullptr);
        const double seconds = r ? r->ms_since_user_input / 1000.0 : 0;
        std::free(r);
        return seconds;
    };
    auto greeted = [&] { return events().find("EVENT greeting after") != std::string::npos; };
    // Away until the server counts the absence (3 s) and one of the greeter's looks (every 5 s)
    // has surely come by; then back as a user is back: the pointer moves now and then, so the
    // greeter's next look finds fresh input whenever it comes. A look that a loaded machine made
    // late may have missed the absence: then the user goes away again, for longer.
    for (int round = 0; round < 4 && !greeted(); ++round) {
        const double away = 3 + 5 + 1 + 5 * round;
        ASSERT_TRUE(eventually([&] { return idle() >= away; }, away + 30)) << "input during the absence";
        for (int i = 0; i < 16 && !greeted(); ++i) {
            xdotool("mousemove --sync " + std::to_string(pointerX + (i % 2 ? 0 : 5)) + " 705");
            eventually(greeted, 0.5);
        }
    }
    xcb_disconnect(c);
    ASSERT_TRUE(greeted()) << events();
    EXPECT_TRUE(eventually(
        [&] {
            for (auto& p : last().pets)
                if (std::abs(p.x - pointerX) < 110 && (p.support == "floor" || p.support == "platform"))
                    return true;
            return false;
        },
        20))
        << "nobody came to the pointer at " << pointerX;
}
