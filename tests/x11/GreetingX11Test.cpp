// The user's return as the program sees it on a private X server: after a few seconds without
// input ("PX_GREET_MIN") a move of the real pointer is a return, and the household comes to it.
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

using namespace px::test;

TEST(GreetingOnX11, AfterAnAbsenceThePetsComeToThePointer) {
    XvfbServer server("1280x800x24");
    ASSERT_FALSE(server.display().empty());
    ChildProcess wm;
    ASSERT_TRUE(startWindowManager(wm, server.display()));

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
    auto program = startProgram(server.display(), home.path, {"PX_GREET_MIN=3"});
    auto xdotool = [&](const std::string& args) {
        return std::system(("DISPLAY=" + server.display() + " xdotool " + args + " >/dev/null 2>&1").c_str());
    };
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
    // Away for a while (the greeter looks every 5 s), then back.
    std::this_thread::sleep_for(std::chrono::seconds(9));
    // Back as a user is back: the pointer moves now and then, so the greeter's next look (one
    // every 5 s) finds fresh input whenever it comes.
    bool greeted = false;
    for (int i = 0; i < 24 && !greeted; ++i) {
        xdotool("mousemove --sync " + std::to_string(pointerX + (i % 2 ? 0 : 5)) + " 705");
        greeted = eventually([&] { return events().find("EVENT greeting after") != std::string::npos; }, 0.5);
    }
    ASSERT_TRUE(greeted) << events();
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
