// The test automation in the program as users start it, on a desktop with a window manager: the
// timed script of "PX_TEST_AT" with its shots into "PX_TEST_SHOT" and its quit, and the fixed
// scenarios (perch, laser, treats, away) as the debug log's state lines show them.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "kit/sprites/PixelCanvas.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace px::test {
namespace {

// The colours a picture holds, coarsely (the top four bits of each channel).
std::size_t coarseColours(const PixelCanvas& picture) {
    std::set<std::uint32_t> seen;
    for (const RGBA& p : picture.pixels())
        seen.insert(std::uint32_t(p.r >> 4) << 8 | std::uint32_t(p.g >> 4) << 4 | std::uint32_t(p.b >> 4));
    return seen.size();
}

struct ScriptedDesktop {
    pxtest::OverlayDesktop display{"1920x1080x24"};
    TempDir home{"px-scenarios"};
    OtherWindow other;

    // With `window`, a window of another program for the pets to climb.
    bool start(bool window) {
        if (!display.ok() || !display.startWindowManager())
            return false;
        if (!window)
            return true;
        other = openOtherWindow(display.name(), {"--geometry", "600x300+700+400", "--color", "3366aa"});
        return other.id != 0;
    }
};

TEST(ScenariosOnX11, TheScriptTakesItsShotsAndQuitsWhileTheScenariosRun) {
    ScriptedDesktop d;
    ASSERT_TRUE(d.start(true)) << "Xvfb, openbox or the other window did not start";
    writeHousehold(d.home.path, nlohmann::json::array({catProfile("id-mia", "Mia", "solid", "#E0A030"),
                                                       catProfile("id-tom", "Tom", "tabby", "#606060")}));
    const auto shots = d.home.path / "shots" / "new";
    auto app = startProgram(d.display.name(), d.home.path,
                            {"PX_TEST_AT=2:far,4:shot,6:menushot,8:account,12:quit",
                             "PX_TEST_SHOT=" + shots.string(), "PX_TEST_PERCH=high",
                             "PX_TEST_LASER=", "PX_TEST_FEED=1"});

    auto status = app.waitForExit(60);
    ASSERT_TRUE(status) << "the script's quit did not end the program";
    EXPECT_EQ(*status, 0);

    const auto log = debugLogFile(d.home.path);
    const std::string text = debugLogText(d.home.path);
    // the action lines in the order of the script, each followed by what it did
    std::vector<std::string> expected{
        "EVENT test action far\n",      "EVENT test: 2 pets at the far left, flap x=",
        "EVENT test action shot\n",     "EVENT test shot 1: Mia, Tom",
        "EVENT test action menushot\n", "EVENT test menu shot 2: ",
        "EVENT test action account\n",  "EVENT test account shot 3\n",
        "EVENT test action quit\n",     "EVENT test: quitting\n"};
    std::size_t at = 0;
    for (const auto& line : expected) {
        auto found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << text;
        at = found + line.size();
    }

    // The pictures: the pets on the grey, the panel, and the account tab at its size.
    auto pets = PixelCanvas::load(shots / "pets-1.png");
    ASSERT_TRUE(pets) << "no pet picture";
    EXPECT_GE(pets->width(), 2 * 32 + 40);
    EXPECT_GE(coarseColours(*pets), 4u) << "the pet picture shows nothing but the background";
    auto menu = PixelCanvas::load(shots / "menu-2.png");
    ASSERT_TRUE(menu) << "no panel picture";
    EXPECT_GE(menu->width(), 200);
    EXPECT_GE(menu->height(), 150);
    EXPECT_GE(coarseColours(*menu), 4u) << "the panel picture is blank";
    auto account = PixelCanvas::load(shots / "konto-3.png");
    ASSERT_TRUE(account) << "no account picture";
    EXPECT_EQ(account->width(), 728);
    EXPECT_EQ(account->height(), 980);
    EXPECT_GE(coarseColours(*account), 3u) << "the account picture is blank";
    if (auto keep = testShotsFolder())
        for (const char* name : {"pets-1.png", "menu-2.png", "konto-3.png"})
            std::filesystem::copy_file(shots / name, *keep / ("scenario-" + std::string(name)),
                                       std::filesystem::copy_options::overwrite_existing);

    // The fixed scenarios, in the state lines: the first pet perched on the window top, the laser
    // running and treats on the desktop.
    bool perched = false;
    for (const auto& line : readStateLines(log))
        if (const PetSeen* mia = line.pet("Mia"))
            perched = perched || (mia->support == "platform" && mia->windowID != 0xFFFFFF00u);
    EXPECT_TRUE(perched) << "Mia was never on a window top";
    EXPECT_NE(text.find(" laser=true"), std::string::npos) << "the laser never ran";
    EXPECT_TRUE(std::regex_search(text, std::regex(R"( treats=\d+:-?\d+,-?\d+)"))) << "no treats ever fell";
}

// Without a window to climb, "topwindow" holds the cat under the top of the screen and drops it after
// the edge check.
TEST(ScenariosOnX11, AwayLeavesItsLinesAndTopWindowChecksTheEdge) {
    ScriptedDesktop d;
    ASSERT_TRUE(d.start(false)) << "Xvfb or openbox did not start";
    writeHousehold(d.home.path, nlohmann::json::array({catProfile("id-mia", "Mia")}));
    auto app = startProgram(d.display.name(), d.home.path,
                            {"PX_TEST_AWAY=", "PX_TEST_LEAVE_SPEED=4", "PX_TEST_AT=1:topwindow"});

    EXPECT_TRUE(
        eventually([&] { return debugLogText(d.home.path).find(" AWAY\n") != std::string::npos; }, 40))
        << debugLogText(d.home.path);
    const std::string text = debugLogText(d.home.path);
    EXPECT_NE(text.find("EVENT test: Mia held 70 pt below the menu bar, y=1010\n"), std::string::npos)
        << text;
    EXPECT_TRUE(
        std::regex_search(text, std::regex("EVENT test: edge check Mia feet y=1010 window bottom=\\d+ "
                                           "top=\\d+ menu bar bottom=1080 – window reaches above the "
                                           "menu bar line, not pushed down")))
        << text;
    // state lines before the away period, away lines once the pet is outside
    auto firstAway = text.find(" AWAY\n");
    auto firstState = text.find(" | Mia ");
    EXPECT_LT(firstState, firstAway);
    app.stop();
}

} // namespace
} // namespace px::test
