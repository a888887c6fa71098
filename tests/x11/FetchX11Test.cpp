// The ball as a user throws it in the running program: with a dog in the household the ball lies
// on the floor, the panel's Ctrl+B throws it, and the dog fetches it and brings it back.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <fstream>
#include <string>

namespace {

// The debug log's lines that contain `text`.
int linesWith(const std::filesystem::path& log, const std::string& text) {
    std::ifstream in(log);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

// The ball's piece of the last state line: "ball:x,y", with "~" while it flies or is carried.
std::string ballInLog(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line))
        if (line.find(" toys=") != std::string::npos)
            last = line;
    auto at = last.find("ball:");
    if (at == std::string::npos)
        return {};
    return last.substr(at, last.find(' ', at) - at);
}

class Fetch : public pxtest::TrayDesktopTest {
  protected:
    px::test::TempDir home{"px-fetch"};
};

TEST_F(Fetch, ABallThrownFromThePanelIsFetchedByTheDog) {
    auto rex = px::test::catProfile("id-rex", "Rex");
    rex["species"] = "dog";
    px::test::writeHousehold(home.path, nlohmann::json::array({rex}));
    auto app = px::test::startProgram(display.name(), home.path);
    ASSERT_TRUE(px::test::eventually([&] { return px::test::trayIconMiddle(c, root).has_value(); }, 20))
        << "no icon of ours in the tray";
    const auto log = px::test::debugLogFile(home.path);
    // A household with a dog has the ball; it comes down onto the floor.
    ASSERT_TRUE(px::test::eventually(
        [&] {
            auto ball = ballInLog(log);
            return !ball.empty() && ball.back() != '~';
        },
        20))
        << "no ball on the floor: " << ballInLog(log);

    // A dog that is asleep or busy may let a throw go: throw again, as a user would.
    bool fetched = false;
    for (int attempt = 0; attempt < 8 && !fetched; ++attempt) {
        ASSERT_TRUE(px::test::openPanelForKeys(display, c, root)) << "the panel takes no keys";
        display.xdotool("key ctrl+b");
        fetched =
            px::test::eventually([&] { return linesWith(log, "EVENT Rex fetches the ball (throw ") > 0; }, 6);
    }
    ASSERT_TRUE(fetched) << "nobody went for the ball: " << ballInLog(log);
    EXPECT_TRUE(
        px::test::eventually([&] { return linesWith(log, "EVENT Rex brought the ball back") > 0; }, 40))
        << "the ball was not brought back: " << ballInLog(log);
    if (const char* shot = std::getenv("PX_FETCH_SHOT"))
        std::system(("DISPLAY=" + display.name() + " import -window root " + shot).c_str());
}

} // namespace
