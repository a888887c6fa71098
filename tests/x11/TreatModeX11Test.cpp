// The treat mode as a user reaches it in the running program: the tray icon opens the panel, its
// Ctrl+F closes the panel and hands the pointer to the treat mode, a click throws treats there,
// and the pointer is free again afterwards.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <fstream>
#include <regex>

namespace {

// Whether another client can take the pointer now (and gives it back at once).
bool pointerFree(xcb_connection_t* c, xcb_window_t root) {
    auto* r =
        xcb_grab_pointer_reply(c,
                               xcb_grab_pointer(c, 0, root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                                                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                               nullptr);
    bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(r);
    if (ok)
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    return ok;
}

// The treats of the last state line of the debug log: their x, as " treats=1:700,0 2:..." says.
std::vector<double> treatsInLog(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line))
        if (line.find(" treats=") != std::string::npos)
            last = line;
    std::vector<double> xs;
    auto at = last.find(" treats=");
    if (at == std::string::npos)
        return xs;
    static const std::regex treat(R"((\d+):(-?\d+),(-?\d+))");
    std::string rest = last.substr(at + 8);
    for (std::sregex_iterator it(rest.begin(), rest.end(), treat), end; it != end; ++it)
        xs.push_back(std::stod((*it)[2]));
    return xs;
}

class TreatMode : public pxtest::TrayDesktopTest {
  protected:
    px::test::TempDir home{"px-treats"};
};

TEST_F(TreatMode, ThePanelsTreatShortcutTakesThePointerAndAClickThrowsTreatsThere) {
    px::test::writeHousehold(home.path, nlohmann::json::array({px::test::catProfile("id-mia", "Mia")}));
    auto app = px::test::startProgram(display.name(), home.path);
    ASSERT_TRUE(px::test::eventually([&] { return px::test::trayIconMiddle(c, root).has_value(); }, 20))
        << "no icon of ours in the tray";
    const auto log = px::test::debugLogFile(home.path);
    ASSERT_TRUE(px::test::eventually([&] { return !px::test::readStateLines(log).empty(); }, 20));
    EXPECT_TRUE(treatsInLog(log).empty());

    ASSERT_TRUE(px::test::openPanelForKeys(display, c, root)) << "the panel takes no keys";
    if (const char* shot = std::getenv("PX_TREAT_SHOT"))
        std::system(("DISPLAY=" + display.name() + " import -window root " + shot + "-panel.png").c_str());
    EXPECT_TRUE(pointerFree(c, root));
    display.xdotool("key ctrl+f");
    const bool taken = px::test::eventually([&] { return !pointerFree(c, root); }, 5);
    ASSERT_TRUE(taken) << "the treat mode did not take the pointer";
    if (const char* shot = std::getenv("PX_TREAT_SHOT"))
        std::system(("DISPLAY=" + display.name() + " import -window root " + shot + "-capture.png").c_str());

    display.xdotool("mousemove --sync 900 500 click 1");
    std::vector<double> treats;
    ASSERT_TRUE(px::test::eventually([&] { return (treats = treatsInLog(log)).size() == 3; }, 10))
        << "no treats in the log";
    for (double x : treats)
        EXPECT_NEAR(x, 900, 300);
    EXPECT_TRUE(px::test::eventually([&] { return pointerFree(c, root); }, 5)) << "the pointer stays taken";
    if (const char* shot = std::getenv("PX_TREAT_SHOT")) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::system(("DISPLAY=" + display.name() + " import -window root " + shot + "-treats.png").c_str());
    }
}

} // namespace
