// The household left to itself on a desktop with a window manager and a few windows of other
// applications: every cat finds several things to do, and one of them climbs up onto a window.
// What they chose comes from the event lines of the debug log, where they went from its state lines.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>

using namespace px::test;

namespace {

// What each pet chose: the plans it drew, each told by its steps' case names and, for poses and
// single animations, the animation ("walk climb", "walk face pose(crouch) jump", "pose(sleep)").
std::map<std::string, std::set<std::string>> choices(const std::filesystem::path& log) {
    static const std::regex does(R"(^EVENT (\S+) (?:low|high) does (.*)$)");
    // A step: its name and its payload; steps are joined by commas without a blank.
    static const std::regex step(R"((\w+)(?:\(([^)]*)\))?(?:,|$))");
    std::map<std::string, std::set<std::string>> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, does))
            continue;
        std::string plan = m[2].str(), kind;
        for (auto it = std::sregex_iterator(plan.begin(), plan.end(), step); it != std::sregex_iterator();
             ++it) {
            std::string name = (*it)[1].str();
            if (name == "pose" || name == "once")
                name += "(" + (*it)[2].str().substr(0, (*it)[2].str().find(',')) + ")";
            kind += (kind.empty() ? "" : " ") + name;
        }
        out[m[1].str()].insert(kind);
    }
    return out;
}

// A pet seen on a window's side and later on the top of that window.
bool someoneClimbedUp(const std::vector<StateLine>& lines) {
    std::map<std::string, std::uint32_t> onWall;
    for (const auto& s : lines)
        for (const auto& p : s.pets) {
            if (p.support == "wall")
                onWall[p.name] = p.windowID;
            else if (p.support == "platform" && onWall.count(p.name) && onWall[p.name] == p.windowID)
                return true;
        }
    return false;
}

TEST(PetChoiceOnX11, TheHouseholdFindsThingsToDoAndClimbsOntoAWindow) {
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    ASSERT_TRUE(display.startWindowManager()) << "openbox did not start";
    xcb_connection_t* c = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    paintRoot(c, 0x204030);

    // Three windows standing on the floor, too high to jump onto but not to climb, and one higher up.
    std::vector<OtherWindow> windows;
    for (const char* place : {"360x380+40+420", "300x320+520+480", "320x420+900+380", "400x200+300+100"}) {
        auto w = openOtherWindow(display.name(), {"--geometry", place, "--color", "3366aa"});
        ASSERT_NE(w.id, 0u) << place;
        windows.push_back(std::move(w));
    }
    for (auto& w : windows)
        ASSERT_TRUE(eventually([&] { return topLevelOf(c, w.id) != w.id; }))
            << "openbox did not frame " << w.id;

    TempDir home("px-pet-choice");
    writeHousehold(home.path);
    // Noon: no morning bowl, no night-time crazies, no night sleep factor whatever the clock says.
    ChildProcess app = startProgram(display.name(), home.path, {"PX_HOUR=12"});

    // Two minutes of the household's own life, and three more for a cat that took a long nap and
    // for the climb, which is one choice among many; less once everything was seen.
    const auto log = debugLogFile(home.path);
    // A sleepy cat may nap for nearly three minutes: each does at least two things, the household
    // at least eight.
    auto variety = [](const std::map<std::string, std::set<std::string>>& seen) {
        std::set<std::string> all;
        for (auto& [name, kinds] : seen) {
            if (kinds.size() < 2)
                return false;
            all.insert(kinds.begin(), kinds.end());
        }
        return seen.size() == 3 && all.size() >= 8;
    };
    auto satisfied = [&] { return variety(choices(log)) && someoneClimbedUp(readStateLines(log)); };
    bool done = eventually(satisfied, 300);
    if (const char* prefix = std::getenv("PX_PETS_SHOT"))
        std::system(("DISPLAY=" + display.name() + " import -window root " + prefix + "-choice.png").c_str());
    auto seen = choices(log);
    std::string told;
    for (auto& [name, kinds] : seen) {
        told += name + ":";
        for (auto& k : kinds)
            told += " [" + k + "]";
        told += "\n";
    }
    std::cout << told;
    EXPECT_TRUE(done) << told << "climbed up: " << someoneClimbedUp(readStateLines(log));
    EXPECT_EQ(seen.size(), 3u) << told;
    EXPECT_TRUE(variety(seen)) << "too little variety:\n" << told;
    EXPECT_TRUE(someoneClimbedUp(readStateLines(log))) << "nobody climbed onto a window";
    app.stop();
    windows.clear();
    xcb_disconnect(c);
}

} // namespace
