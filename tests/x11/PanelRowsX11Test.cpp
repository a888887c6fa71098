// The panel's rows as a user clicks them in the running program: the toys come out onto the
// desktop, the laser plays by itself and stops, and every pet is put to sleep, woken and called.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace {

// The last line of the debug log that contains `text`.
std::string lastLineWith(const std::filesystem::path& log, const std::string& text) {
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line))
        if (line.find(text) != std::string::npos)
            last = line;
    return last;
}

// The panel's frame on the root window.
struct PanelFrame {
    int x = 0, y = 0, width = 0, height = 0;
};

std::optional<PanelFrame> panelFrame(xcb_connection_t* c, xcb_window_t root) {
    const xcb_window_t panel = px::test::statusPanel(c, root);
    if (panel == XCB_NONE)
        return std::nullopt;
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, panel), nullptr);
    auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, panel, root, 0, 0), nullptr);
    std::optional<PanelFrame> frame;
    if (g && t)
        frame = PanelFrame{t->dst_x, t->dst_y, g->width, g->height};
    std::free(g), std::free(t);
    return frame;
}

class PanelRows : public pxtest::TrayDesktopTest {
  protected:
    px::test::TempDir home{"px-panel-rows"};
};

TEST_F(PanelRows, ToysLaserAndEveryoneAtOnceWorkFromThePanel) {
    px::test::writeHousehold(home.path, nlohmann::json::array({px::test::catProfile("id-mia", "Mia"),
                                                               px::test::catProfile("id-luna", "Luna")}));
    // A wide window for the cup to stand on.
    auto window = display.openWindow(300, 400, 700, 400, "3060c0");
    ASSERT_NE(window.id, 0u);
    auto app = px::test::startProgram(display.name(), home.path);
    ASSERT_TRUE(px::test::eventually([&] { return px::test::trayIconMiddle(c, root).has_value(); }, 20))
        << "no icon of ours in the tray";
    const auto log = px::test::debugLogFile(home.path);
    auto pets = [&] {
        auto lines = px::test::readStateLines(log);
        return lines.empty() ? px::test::StateLine{} : lines.back();
    };
    ASSERT_TRUE(px::test::eventually([&] { return pets().pet("Mia") && pets().pet("Luna"); }, 30))
        << "the cats did not come";

    ASSERT_TRUE(px::test::openPanelForKeys(display, c, root)) << "the panel did not open";
    auto frame = panelFrame(c, root);
    ASSERT_TRUE(frame);
    // The rows stand at fixed distances from the panel's bottom edge whatever the pets and items
    // above them: the footer (49), everyone at once (50), the away tile (85 with the key on its own
    // line), the laser (54), the gifts (28 and their caption) and the toys (50), 12 apart.
    const int bottom = frame->y + frame->height;
    const int allPetsY = bottom - 49 - 25;
    const int laserY = bottom - 49 - 50 - 12 - 85 - 12 - 27;
    const int toysY = bottom - 49 - 50 - 12 - 85 - 12 - 54 - 12 - 28 - 22 - 12 - 25;
    auto click = [&](int x, int y) {
        display.xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    };
    auto column = [&](int i) { return frame->x + 14 + 49 + i * (98 + 8); };

    // The box, the yarn and the cup come out onto the desktop.
    for (auto [i, toy] : {std::pair{0, "box:"}, {1, "yarn:"}, {2, "cup:"}}) {
        click(column(i), toysY);
        EXPECT_TRUE(px::test::eventually(
            [&] { return lastLineWith(log, " toys=").find(toy) != std::string::npos; }, 10))
            << toy << " did not come: " << lastLineWith(log, " toys=");
    }

    // The laser's switch: auto plays by itself, off stops it.
    click(frame->x + 178 + 22 + 46, laserY);
    EXPECT_TRUE(px::test::eventually(
        [&] { return lastLineWith(log, " laser=").find(" laser=true") != std::string::npos; }, 10))
        << "the laser did not start";
    click(frame->x + 178 + 22, laserY);
    EXPECT_TRUE(px::test::eventually(
        [&] { return lastLineWith(log, " laser=").find(" laser=false") != std::string::npos; }, 10))
        << "the laser did not stop";

    // Everyone to sleep, then awake again.
    auto allIn = [&](std::set<std::string> anims) {
        const auto line = pets();
        const auto* mia = line.pet("Mia");
        const auto* luna = line.pet("Luna");
        return mia && luna && anims.contains(mia->anim) && anims.contains(luna->anim);
    };
    click(column(1), allPetsY);
    EXPECT_TRUE(px::test::eventually([&] { return allIn({"sleep"}); }, 15)) << "not everyone went to sleep";
    click(column(2), allPetsY);
    EXPECT_TRUE(px::test::eventually(
        [&] {
            return !allIn({"sleep", "loaf", "knead"});
        },
        10))
        << "nobody woke up";
    std::set<std::string> seen;
    EXPECT_TRUE(px::test::eventually(
        [&] {
            const auto line = pets();
            for (const char* name : {"Mia", "Luna"})
                if (const auto* pet = line.pet(name);
                    pet && std::set<std::string>{"stretch", "arch", "yawn"}.contains(pet->anim))
                    seen.insert(name);
            return seen.size() == 2;
        },
        10))
        << "not everyone stretched awake";

    display.keepScreenshot("panel-rows.png");
}

} // namespace
