// The program on a desktop with a panel tray: its icon and tooltip, a second start, quitting and a
// kill. The program runs with the real X platform (not offscreen), as a user starts it.
#include "OffscreenViews.h"
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "app/menu/StatusMenuModel.h"
#include "app/menu/StatusPanelController.h"
#include "app/menu/ui/StatusMenuView.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <xcb/xcb.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using px::test::ChildProcess;

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

using px::test::RootRect;
using px::test::trayIcon;

// A tooltip window on screen.
std::optional<RootRect> toolTip(xcb_connection_t* c, xcb_window_t root) {
    std::optional<RootRect> found;
    const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t tip = atom(c, "_NET_WM_WINDOW_TYPE_TOOLTIP");
    px::test::walkWindows(c, root, [&](xcb_window_t w, int depth) {
        if (found || depth != 0)
            return;
        auto types = px::test::windowProperty(c, w, type);
        for (std::size_t i = 0; i + 4 <= types.size(); i += 4) {
            xcb_atom_t a;
            std::memcpy(&a, types.data() + i, 4);
            if (a == tip) {
                auto* attributes =
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
                const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(attributes);
                if (auto r = px::test::rootRect(c, w); viewable && r)
                    found = r;
            }
        }
    });
    return found;
}

// The program on `display` with its own folders, signed in and onboarded; its log lines arrive on
// line().
ChildProcess startProgramForLines(const std::string& display, const fs::path& home) {
    if (!fs::exists(px::test::defaultsFile(home)))
        px::test::writeHousehold(home);
    return px::test::startProgram(display, home, {}, px::test::ProgramOutput::lines);
}

// Reads lines until one contains `text`.
bool waitForLine(ChildProcess& p, const std::string& text, double seconds = 20, std::string* seen = nullptr) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        auto line = p.line(0.2);
        if (!line)
            continue;
        if (seen)
            *seen += *line + "\n";
        if (line->find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Ends `p` with `sig`; its exit status (or minus the signal) once it ended within `seconds`.
std::optional<int> endWith(ChildProcess& p, int sig, double seconds) {
    ::kill(p.pid(), sig);
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int st = 0;
        if (::waitpid(p.pid(), &st, WNOHANG) == p.pid()) {
            p = ChildProcess(); // reaped: nothing left to stop
            return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

} // namespace

class AppTray : public pxtest::TrayDesktopTest {
  protected:
    px::test::TempDir home{"px-tray"};
};

TEST_F(AppTray, IconInTheTrayWithItsTooltipAndTheCatFace) {
    auto app = startProgramForLines(display.name(), home.path);
    ASSERT_TRUE(waitForLine(app, "event loop running"));
    std::optional<RootRect> icon;
    ASSERT_TRUE(px::test::eventually([&] { return (icon = trayIcon(c, root)).has_value(); }, 10))
        << "no icon of ours in the tray";

    // The cat face: 112 pixels in the theme's ink on the tray's ground, drawn in whole pixels. The
    // icon window may show before its first paint: the face is waited for.
    std::map<std::uint32_t, int> others;
    auto look = [&] {
        others.clear();
        // The tray may lay its icons out anew after ours came.
        if (auto now = trayIcon(c, root))
            icon = now;
        auto* img = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, std::int16_t(icon->x), std::int16_t(icon->y),
                          std::uint16_t(icon->width), std::uint16_t(icon->height), ~0u),
            nullptr);
        if (!img)
            return false;
        const auto* px = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(img));
        const std::uint32_t ground = px[0] & 0xffffff;
        for (int i = 0; i < icon->width * icon->height; ++i)
            if ((px[i] & 0xffffff) != ground)
                ++others[px[i] & 0xffffff];
        std::free(img);
        return !others.empty();
    };
    ASSERT_TRUE(px::test::eventually(look, 10)) << "the icon shows nothing";
    ASSERT_EQ(others.size(), 1u) << "one ink, no smoothing";
    EXPECT_EQ(others.begin()->second % 112, 0) << others.begin()->second;

    // Hovering shows the tooltip "Purrmanorix": one word, far narrower than the away texts.
    if (auto now = trayIcon(c, root))
        icon = now;
    display.xdotool("mousemove --sync " + std::to_string(icon->x + icon->width / 2) + " " +
                    std::to_string(icon->y + icon->height / 2));
    std::optional<RootRect> tip;
    ASSERT_TRUE(px::test::eventually([&] { return (tip = toolTip(c, root)).has_value(); }, 10))
        << "no tooltip";
    EXPECT_GT(tip->width, 40);
    EXPECT_LT(tip->width, 150);

    display.keepScreenshot("tray-tooltip.png");

    auto status = endWith(app, SIGTERM, 10);
    ASSERT_TRUE(status) << "still running 10 s after SIGTERM";
    EXPECT_EQ(*status, 0);
}

TEST_F(AppTray, SecondStartReopensTheFirstAndAKillDoesNotBlockTheNext) {
    auto first = startProgramForLines(display.name(), home.path);
    ASSERT_TRUE(waitForLine(first, "event loop running"));

    auto second = startProgramForLines(display.name(), home.path);
    std::string secondOut;
    waitForLine(second, "asked it to open", 2, &secondOut);
    auto status = endWith(second, 0, 10); // signal 0: only wait
    ASSERT_TRUE(status) << "the second start still runs";
    EXPECT_EQ(*status, 0) << secondOut;
    EXPECT_TRUE(waitForLine(first, "reopened by a second start", 5));

    // Killed hard: no clean-up ran, its socket file stays behind. The next start is the instance.
    auto killed = endWith(first, SIGKILL, 5);
    EXPECT_EQ(killed, -SIGKILL);
    auto next = startProgramForLines(display.name(), home.path);
    ASSERT_TRUE(waitForLine(next, "event loop running"));
    EXPECT_TRUE(px::test::eventually([&] { return trayIcon(c, root).has_value(); }, 10));
    auto ended = endWith(next, SIGTERM, 10);
    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, 0);
}

namespace {

// A stored household of one cat, "a1".
void storeOneCat(const fs::path& home) {
    px::test::writeHousehold(home, nlohmann::json::array({px::test::catProfile("a1", "Anni")}));
}

// When the cat's needs were last written (seconds since 1970), or 0.
double needsSavedAt(const fs::path& home) {
    std::ifstream in(px::test::defaultsFile(home));
    auto j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object() || !j.contains("Purrmanorix.hunger.v1"))
        return 0;
    const auto& entry = j["Purrmanorix.hunger.v1"]["a1"];
    return entry.is_array() && entry.size() >= 2 && entry[1].is_number() ? entry[1].get<double>() : 0;
}

// Waits until the cat lives on the desktop: its debug log shows it in a state line.
bool catLives(const fs::path& home) {
    return px::test::eventually(
        [&] {
            auto lines = px::test::readStateLines(px::test::debugLogFile(home));
            return !lines.empty() && lines.back().pet("Anni") != nullptr;
        },
        30);
}

double wallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

TEST_F(AppTray, SigtermWritesTheNeedsOfTheLastMomentAndEndsWithZero) {
    storeOneCat(home.path);
    auto app = startProgramForLines(display.name(), home.path);
    ASSERT_TRUE(waitForLine(app, "event loop running"));
    ASSERT_TRUE(catLives(home.path));
    EXPECT_EQ(needsSavedAt(home.path), 0) << "the needs are written only every 30 s, or at the end";
    const double before = wallNow();
    auto status = endWith(app, SIGTERM, 10);
    ASSERT_TRUE(status) << "still running 10 s after SIGTERM";
    EXPECT_EQ(*status, 0);
    // Written on the way out, not only at the start.
    EXPECT_GE(needsSavedAt(home.path), before - 0.05);
}

TEST(AppSession, DisplayGoingAwayStillWritesTheNeeds) {
    px::test::TempDir home{"px-session"};
    storeOneCat(home.path);
    std::optional<px::test::XvfbServer> server;
    server.emplace("1280x800x24");
    ASSERT_FALSE(server->display().empty());
    auto app = startProgramForLines(server->display(), home.path);
    ASSERT_TRUE(waitForLine(app, "event loop running"));
    ASSERT_TRUE(catLives(home.path));
    const double before = wallNow();
    server.reset(); // the session's display ends
    ASSERT_TRUE(endWith(app, 0, 5.0)) << "still running 5 s after its display went";
    EXPECT_GE(needsSavedAt(home.path), before - 0.05);
}

namespace {

// The status panel: a window of ours, 340 wide, on screen.
std::optional<RootRect> panelWindow(xcb_connection_t* c, xcb_window_t root) {
    const xcb_window_t w = px::test::statusPanel(c, root);
    return w == XCB_NONE ? std::nullopt : px::test::rootRect(c, w);
}

nlohmann::json readDefaults(const fs::path& home) {
    std::ifstream in(px::test::defaultsFile(home));
    auto j = nlohmann::json::parse(in, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

// Where a button of the panel is, in the panel: asked of the panel's own view, laid out for what
// the program shows here (one cat; the treats, the bowl, the fountain and the litter box).
std::optional<QPoint> panelSpot(const px::MenuAction& action) {
    px::StatusMenuModel model;
    model.cats = {px::test::panelCard("a1", "Anni")};
    model.bowl = 0.5;
    model.fountain = true;
    model.litter = 0.5;
    model.hasProps = true;
    const px::test::PanelView view(std::move(model));
    if (const auto* spot = view.spot(action))
        return spot->rect.center().toPoint();
    return std::nullopt;
}

// A click on the icon soon after the panel closed is taken for the one that closed it: waits until
// that guard is over (in the program's time, which runs no faster than the test's).
void waitOutTheReopenGuard() {
    std::this_thread::sleep_for(std::chrono::duration<double>(2 * px::StatusPanelController::reopenGuard));
}

} // namespace

TEST_F(AppTray, ClickOnTheIconOpensThePanelUnderItWhoseCardsTilesAndKeysAct) {
    storeOneCat(home.path);
    auto app = startProgramForLines(display.name(), home.path);
    ASSERT_TRUE(waitForLine(app, "event loop running"));
    std::optional<RootRect> icon;
    ASSERT_TRUE(px::test::eventually([&] { return (icon = trayIcon(c, root)).has_value(); }, 10));
    // Clicked at once: the stored sign-in may still be being read, and the click waits for it.
    // The tray may lay its icons out anew after ours came: the icon is looked for at each click.
    auto clickIcon = [&] {
        if (auto now = trayIcon(c, root))
            icon = now;
        display.clickAt(icon->x + icon->width / 2, icon->y + icon->height / 2);
    };
    clickIcon();
    std::optional<RootRect> panel;
    ASSERT_TRUE(px::test::eventually([&] { return (panel = panelWindow(c, root)).has_value(); }, 10))
        << "no panel after a click on the icon";
    // It slides into its place under the icon.
    panel = px::test::restingPanel(c, root);
    ASSERT_TRUE(panel) << "the panel did not come to rest";
    EXPECT_GE(panel->y, icon->y + icon->height);
    EXPECT_LE(panel->y, icon->y + icon->height + 12);
    EXPECT_LE(panel->x + panel->width, icon->x + icon->width + 8);
    display.keepScreenshot("tray-panel.png");

    // Escape closes it.
    display.xdotool("key Escape");
    ASSERT_TRUE(px::test::eventually([&] { return !panelWindow(c, root).has_value(); }, 5));

    // Once the cat's bowl, the fountain and the litter box stand on the desktop, the panel shows
    // them as tiles after the treats: a click on the fountain's switches it off.
    const auto log = px::test::debugLogFile(home.path);
    auto lastLine = [&] {
        std::ifstream in(log);
        std::string line, last;
        while (std::getline(in, line))
            if (line.starts_with("t="))
                last = line;
        return last;
    };
    ASSERT_TRUE(px::test::eventually(
        [&] {
            auto l = lastLine();
            return l.find("fountain=true") != std::string::npos && l.find("litter:") != std::string::npos &&
                   l.find("bowl:") != std::string::npos;
        },
        15))
        << lastLine();
    waitOutTheReopenGuard();
    clickIcon();
    ASSERT_TRUE(px::test::eventually([&] { return (panel = panelWindow(c, root)).has_value(); }, 10));
    panel = px::test::restingPanel(c, root);
    ASSERT_TRUE(panel) << "the panel did not come to rest";
    const auto fountain = panelSpot(px::MenuAction::of(px::MenuAction::Kind::toggleFountain));
    ASSERT_TRUE(fountain) << "no fountain tile";
    display.clickAt(panel->x + fountain->x(), panel->y + fountain->y());
    EXPECT_TRUE(
        px::test::eventually([&] { return lastLine().find("fountain=false") != std::string::npos; }, 5))
        << lastLine();

    // A click on the first card hides the cat, and the panel stays.
    const auto card = panelSpot(px::MenuAction::toggleCat("a1"));
    ASSERT_TRUE(card) << "no card for the cat";
    display.clickAt(panel->x + card->x(), panel->y + card->y());
    EXPECT_TRUE(px::test::eventually([&] { return lastLine().find(" | Anni ") == std::string::npos; }, 10))
        << "the cat was not hidden: " << lastLine();
    ASSERT_TRUE(panelWindow(c, root).has_value()) << "the panel stays open after a card's click";

    // The away tile's first chip (five minutes): the household goes out, the panel shows it and
    // closes by itself a moment later.
    const auto chip = panelSpot(px::MenuAction::awayFor(5));
    ASSERT_TRUE(chip) << "no chip for five minutes";
    display.clickAt(panel->x + chip->x(), panel->y + chip->y());
    EXPECT_TRUE(
        px::test::eventually([&] { return readDefaults(home.path).contains("Purrmanorix.awayUntil"); }, 5))
        << readDefaults(home.path).dump();
    EXPECT_EQ(readDefaults(home.path).value("Purrmanorix.awayMinutes", 0.0), 5.0);
    EXPECT_TRUE(px::test::eventually([&] { return !panelWindow(c, root).has_value(); }, 5))
        << "the panel did not close after the away choice";

    // Opened while away, Return calls the pets back in.
    waitOutTheReopenGuard();
    clickIcon();
    ASSERT_TRUE(px::test::eventually([&] { return (panel = panelWindow(c, root)).has_value(); }, 10));
    ASSERT_TRUE(px::test::restingPanel(c, root)) << "the panel did not come to rest";
    display.xdotool("key Return");
    EXPECT_TRUE(
        px::test::eventually([&] { return !readDefaults(home.path).contains("Purrmanorix.awayUntil"); }, 5));

    // Control+Q quits with status 0, the settings written.
    display.xdotool("key ctrl+q");
    auto status = endWith(app, 0, 10);
    ASSERT_TRUE(status) << "still running 10 s after Control+Q";
    EXPECT_EQ(*status, 0);
    auto j = readDefaults(home.path);
    ASSERT_TRUE(j.is_object());
    auto settings = j.value("Purrmanorix.settings.v1", nlohmann::json::object());
    if (settings.is_string())
        settings = nlohmann::json::parse(settings.get<std::string>(), nullptr, false);
    ASSERT_TRUE(settings.is_object() && settings.contains("cats")) << j.dump();
    EXPECT_EQ(settings["cats"][0]["id"], "a1");
    EXPECT_EQ(settings["cats"][0]["enabled"], false) << settings.dump();
}
