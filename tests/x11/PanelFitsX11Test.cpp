// The status panel of a household of eight pets in the running program, on screens of a laptop's
// size under two window managers: it stays within the screen's work area, above every pet and
// thing of ours, and each of its controls takes the pointer, the scrolled ones once scrolled to.
#include "OffscreenViews.h"
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "app/menu/StatusMenuModel.h"
#include "app/menu/ui/StatusMenuView.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <xcb/xcb.h>

#include <array>
#include <cmath>
#include <fstream>
#include <set>
#include <thread>

namespace {

using px::test::RootRect;

struct Screen {
    const char* name;
    const char* size; // as Xvfb takes it
    const char* windowManager;
};

void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.name;
}

// The household the onboarding offers by default: four sample cats, three sample dogs and an own
// dog.
const std::vector<std::pair<std::string, std::string>> cats{{"sample-mimi", "Mimi"},
                                                            {"sample-kasimir", "Kasimir"},
                                                            {"sample-flocke", "Flocke"},
                                                            {"sample-paula", "Paula"}};
const std::vector<std::array<std::string, 3>> dogs{{"sample-balu", "Balu", "balu"},
                                                   {"sample-frieda", "Frieda", "frieda"},
                                                   {"sample-milo", "Milo", "milo"},
                                                   {"own-rex", "Rex", "balu"}};

nlohmann::json eightPets() {
    auto pets = nlohmann::json::array();
    for (const auto& [id, name] : cats)
        pets.push_back(px::test::catProfile(id, name, "tabby", "#B98A5A"));
    for (const auto& [id, name, breed] : dogs) {
        auto dog = px::test::catProfile(id, name);
        dog["species"] = "dog";
        dog["sprite"] = breed;
        pets.push_back(dog);
    }
    return pets;
}

// The last state line of the debug log that lists the items.
std::string lastItemsLine(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line))
        if (line.starts_with("t=") && line.find(" toys=") != std::string::npos)
            last = line;
    return last;
}

// Whether `w` is one of the program's overlays (a pet, a bowl, the flap, a gift, a bubble) shown now.
bool shownOverlay(xcb_connection_t* c, xcb_window_t w) {
    if (!px::test::windowProperty(c, w, XCB_ATOM_WM_CLASS).starts_with("purrmanorix"))
        return false;
    const std::string type =
        px::test::windowProperty(c, w, px::test::detail::internAtom(c, "_NET_WM_WINDOW_TYPE"));
    const xcb_atom_t dnd = px::test::detail::internAtom(c, "_NET_WM_WINDOW_TYPE_DND");
    if (type.size() != 4 || std::memcmp(type.data(), &dnd, 4) != 0)
        return false;
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return viewable;
}

// The top-level window the pointer is over at root (x, y): the one a click there goes to.
xcb_window_t windowUnderPointer(const pxtest::OverlayDesktop& display, xcb_connection_t* c, xcb_window_t root,
                                int x, int y) {
    display.xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
    auto* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    const xcb_window_t child = p ? p->child : XCB_NONE;
    std::free(p);
    return child;
}

class PanelFits : public ::testing::TestWithParam<Screen> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        if (!px::test::installed(GetParam().windowManager))
            GTEST_SKIP() << "no " << GetParam().windowManager << " here";
        ASSERT_TRUE(display.startWindowManager(GetParam().windowManager));
        if (!display.startTray())
            GTEST_SKIP() << "no tray here";
        c = xcb_connect(display.name().c_str(), nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    void TearDown() override {
        if (c)
            xcb_disconnect(c);
    }

    pxtest::OverlayDesktop display{GetParam().size};
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    px::test::TempDir home{"px-panel-fits"};
};

TEST_P(PanelFits, EightPetsPanelStaysOnTheScreenAboveThePetsAndEachControlTakesThePointer) {
    px::test::writeHousehold(home.path, eightPets());
    auto app = px::test::startProgram(display.name(), home.path);
    const auto log = px::test::debugLogFile(home.path);
    // Everybody in, and the bowls, the fountain and the litter box out: the panel shows them all.
    ASSERT_TRUE(px::test::eventually(
        [&] {
            const std::string l = lastItemsLine(log);
            for (const auto& [id, name] : cats)
                if (l.find(" | " + name + " ") == std::string::npos)
                    return false;
            for (const auto& d : dogs)
                if (l.find(" | " + d[1] + " ") == std::string::npos)
                    return false;
            return l.find("props=bowl:") != std::string::npos && l.find("dogBowl:") != std::string::npos &&
                   l.find("fountain:") != std::string::npos && l.find("litter:") != std::string::npos;
        },
        60))
        << lastItemsLine(log) << "\n"
        << px::test::eventLines(home.path);
    ASSERT_TRUE(px::test::openPanelForKeys(display, c, root)) << "the panel did not open";
    const xcb_window_t panel = px::test::statusPanel(c, root);
    ASSERT_NE(panel, XCB_NONE);
    // At rest: it slides 4 pixels into its place while it fades in.
    const auto at = px::test::restingPanel(c, root);
    ASSERT_TRUE(at) << "the panel did not come to rest";

    // Whole, inside the screen's work area.
    const auto work = px::test::workArea(c);
    ASSERT_TRUE(work);
    EXPECT_EQ(px::test::whereOutside(*at, *work), "") << "the panel does not fit";

    // Above every overlay of ours (the pets keep being raised over new windows: looked at twice).
    const xcb_window_t frame = px::test::topLevelOf(c, panel);
    auto overlaysAbove = [&] {
        const auto order = px::test::stackingOrder(c);
        const auto panelAt = std::ranges::find(order, frame);
        int above = 0;
        for (auto it = panelAt; it != order.end(); ++it)
            above += it != panelAt && shownOverlay(c, *it);
        return panelAt == order.end() ? -1 : above;
    };
    EXPECT_EQ(overlaysAbove(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(overlaysAbove(), 0);
    display.keepScreenshot(std::string("panel-fits-") + GetParam().name + ".png");

    // The panel's controls where its view lays them out for this household in this height.
    px::StatusMenuModel model;
    for (const auto& [id, name] : cats)
        model.cats.push_back(px::test::panelCard(id, name));
    for (const auto& [id, name, breed] : dogs)
        model.cats.push_back(px::test::panelCard(id, name, true));
    model.bowl = model.dogBowl = 1;
    model.fountain = true;
    model.litter = 0;
    model.hasProps = true;
    model.dogsHere = 4;
    px::test::PanelView panelView(std::move(model), at->height);
    auto& view = panelView.view();
    ASSERT_EQ(view.height(), at->height) << "laid out differently from the program's panel";
    ASSERT_FALSE(view.cardsBox().isEmpty()) << "eight cards scroll in their box";

    std::set<std::size_t> reached;
    auto pointAt = [&](const QRectF& r) { return px::test::PanelView::onRoot(*at, r); };
    // Every control shown whole now takes the pointer: the window under it is the panel's.
    auto checkShown = [&](const char* state) {
        for (std::size_t i = 0; i < view.spots().size(); ++i) {
            const auto& s = view.spots()[i];
            if (reached.contains(i) || s.shown() != s.rect)
                continue;
            const auto [x, y] = pointAt(s.rect);
            // (a tooltip that opened meanwhile goes when the pointer moves on)
            EXPECT_TRUE(
                px::test::eventually([&] { return windowUnderPointer(display, c, root, x, y) == frame; }, 3))
                << state << ": " << s.tooltip << " at " << x << "," << y;
            reached.insert(i);
        }
    };
    auto wheelDown = [&](const QRectF& over, int steps) {
        const auto [x, y] = pointAt(over);
        display.xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
                        " click --repeat " + std::to_string(steps) + " --delay 30 5");
    };
    checkShown("opened");

    // The cards' box scrolled to its end shows the last row.
    const double cardsTop = view.cardsBox().top();
    view.scrollCardsBy(1e6);
    const int cardSteps = int(std::ceil(view.cardsScroll() / px::StatusMenuView::wheelStep));
    wheelDown(QRectF(view.cardsBox().center(), QSizeF(1, 1)), cardSteps);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    checkShown("cards scrolled");
    // The last card's click hides Rex; the panel stays.
    const auto* rex = panelView.spot(px::MenuAction::toggleCat("own-rex"));
    ASSERT_TRUE(rex);
    ASSERT_EQ(rex->shown(), rex->rect);
    const auto [rx, ry] = pointAt(rex->rect);
    display.clickAt(rx, ry);
    EXPECT_TRUE(
        px::test::eventually([&] { return lastItemsLine(log).find(" | Rex ") == std::string::npos; }, 10))
        << "Rex was not hidden";
    ASSERT_NE(px::test::statusPanel(c, root), XCB_NONE) << "the panel stays open after a card's click";

    // The part between header and footer scrolled to its end shows the last rows.
    if (!view.bodyBox().isEmpty()) {
        view.scrollBodyBy(1e6);
        const int bodySteps = int(std::ceil(view.bodyScroll() / px::StatusMenuView::wheelStep));
        wheelDown(QRectF(QPointF(170, cardsTop + px::StatusMenuView::cardsBoxHeight + 30), QSizeF(1, 1)),
                  bodySteps);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        checkShown("scrolled to the end");
    }
    EXPECT_EQ(reached.size(), view.spots().size()) << "controls never shown whole";
    display.keepScreenshot(std::string("panel-fits-") + GetParam().name + "-scrolled.png");

    // The footer's settings button opens the settings.
    const auto* settings = panelView.spot(px::MenuAction::of(px::MenuAction::Kind::settings));
    ASSERT_TRUE(settings);
    const auto [sx, sy] = pointAt(settings->rect);
    display.clickAt(sx, sy);
    EXPECT_TRUE(px::test::eventually(
        [&] {
            for (const auto& r : px::test::viewableTitled(c, "Purrmanorix"))
                if (r.width > 400)
                    return true;
            return false;
        },
        15))
        << "no settings window";
}

INSTANTIATE_TEST_SUITE_P(Screens, PanelFits,
                         ::testing::Values(Screen{"openbox_1440x900", "1440x900x24", "openbox"},
                                           Screen{"openbox_1024x768", "1024x768x24", "openbox"},
                                           Screen{"icewm_1440x900", "1440x900x24", "icewm"},
                                           Screen{"icewm_1024x768", "1024x768x24", "icewm"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
