// The panel's rows as a user clicks them in the running program: the toys come out onto the
// desktop, the laser plays by itself and stops, and every pet is put to sleep, woken and called.
#include "OffscreenViews.h"
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "app/menu/MenuAction.h"
#include "app/menu/StatusMenuModel.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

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

    // The bowl, the fountain and the litter box out before the panel opens: it shows them as tiles
    // above the rows, and they stay.
    ASSERT_TRUE(px::test::eventually(
        [&] {
            const std::string l = lastLineWith(log, " props=");
            return l.find("props=bowl:") != std::string::npos && l.find("fountain:") != std::string::npos &&
                   l.find("litter:") != std::string::npos;
        },
        30))
        << "the bowl, the fountain and the litter box did not come: " << lastLineWith(log, " props=");

    ASSERT_TRUE(px::test::openPanelForKeys(display, c, root)) << "the panel did not open";
    const auto panel = px::test::restingPanel(c, root);
    ASSERT_TRUE(panel) << "the panel did not come to rest";
    // Where the panel's own view puts each control for what the program shows: the two cats, the
    // treats, the bowl, the fountain and the litter box.
    px::StatusMenuModel model;
    model.cats = {px::test::panelCard("id-mia", "Mia"), px::test::panelCard("id-luna", "Luna")};
    model.bowl = 1;
    model.fountain = true;
    model.litter = 0;
    model.hasProps = true;
    const px::test::PanelView view(std::move(model), panel->height);
    ASSERT_EQ(view.view().height(), panel->height) << "laid out differently from the program's panel";
    using Kind = px::MenuAction::Kind;
    auto click = [&](const px::MenuAction& action) {
        const auto at = view.onRoot(*panel, action);
        ASSERT_TRUE(at) << "the panel shows no such control";
        display.xdotool("mousemove --sync " + std::to_string(at->first) + " " + std::to_string(at->second) +
                        " click 1");
    };

    // The box, the yarn and the cup come out onto the desktop.
    for (auto [kind, toy] : {std::pair{Kind::box, "box:"}, {Kind::yarn, "yarn:"}, {Kind::cup, "cup:"}}) {
        click(px::MenuAction::of(kind));
        EXPECT_TRUE(px::test::eventually(
            [&] { return lastLineWith(log, " toys=").find(toy) != std::string::npos; }, 10))
            << toy << " did not come: " << lastLineWith(log, " toys=");
    }

    // The laser's switch: auto plays by itself, off stops it.
    click(px::MenuAction::laserMode(px::LaserMode::automatic));
    EXPECT_TRUE(px::test::eventually(
        [&] { return lastLineWith(log, " laser=").find(" laser=true") != std::string::npos; }, 10))
        << "the laser did not start";
    click(px::MenuAction::laserMode(px::LaserMode::off));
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
    click(px::MenuAction::of(Kind::sleepAll));
    EXPECT_TRUE(px::test::eventually([&] { return allIn({"sleep"}); }, 15)) << "not everyone went to sleep";
    click(px::MenuAction::of(Kind::wakeAll));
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
