// The program on a desktop with a panel tray: its icon and tooltip, a second start, quitting and a
// kill. The program runs with the real X platform (not offscreen), as a user starts it.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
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

struct Found {
    xcb_window_t id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
};

Found describe(xcb_connection_t* c, xcb_window_t root, xcb_window_t w) {
    Found f;
    f.id = w;
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    if (g && t) {
        f.x = t->dst_x, f.y = t->dst_y, f.width = g->width, f.height = g->height;
    }
    f.viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(g), std::free(t), std::free(a);
    return f;
}

// The program's icon: a window of ours that the tray took in (so not a top-level window).
std::optional<Found> trayIcon(xcb_connection_t* c, xcb_window_t root) {
    std::optional<Found> found;
    const xcb_atom_t wmClass = XCB_ATOM_WM_CLASS;
    px::test::walkWindows(c, root, [&](xcb_window_t w, int depth) {
        if (found || depth == 0)
            return;
        if (px::test::windowProperty(c, w, wmClass).starts_with("purrmanorix")) {
            auto f = describe(c, root, w);
            if (f.viewable && f.width > 0)
                found = f;
        }
    });
    return found;
}

// A tooltip window on screen.
std::optional<Found> toolTip(xcb_connection_t* c, xcb_window_t root) {
    std::optional<Found> found;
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
                auto f = describe(c, root, w);
                if (f.viewable)
                    found = f;
            }
        }
    });
    return found;
}

// The program on `display` with its own folders, signed in and onboarded; its log lines arrive on
// line().
ChildProcess startProgramForLines(const std::string& display, const fs::path& home) {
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
    std::optional<Found> icon;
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
    std::optional<Found> tip;
    ASSERT_TRUE(px::test::eventually([&] { return (tip = toolTip(c, root)).has_value(); }, 10))
        << "no tooltip";
    EXPECT_GT(tip->width, 40);
    EXPECT_LT(tip->width, 150);

    if (const char* shot = std::getenv("PX_TRAY_SHOT"))
        std::system(("DISPLAY=" + display.name() + " import -window root " + shot).c_str());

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

double wallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

TEST_F(AppTray, SigtermWritesTheNeedsOfTheLastMomentAndEndsWithZero) {
    storeOneCat(home.path);
    auto app = startProgramForLines(display.name(), home.path);
    ASSERT_TRUE(waitForLine(app, "event loop running"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the cat lives a while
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
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double before = wallNow();
    server.reset(); // the session's display ends
    ASSERT_TRUE(endWith(app, 0, 5.0)) << "still running 5 s after its display went";
    EXPECT_GE(needsSavedAt(home.path), before - 0.05);
}

namespace {

// The status panel: a top-level window of ours, 340 wide, on screen.
std::optional<Found> panelWindow(xcb_connection_t* c, xcb_window_t root) {
    std::optional<Found> found;
    px::test::walkWindows(c, root, [&](xcb_window_t w, int) {
        if (found || !px::test::windowProperty(c, w, XCB_ATOM_WM_CLASS).starts_with("purrmanorix"))
            return;
        auto f = describe(c, root, w);
        if (f.viewable && f.width == 340)
            found = f;
    });
    return found;
}

nlohmann::json readDefaults(const fs::path& home) {
    std::ifstream in(px::test::defaultsFile(home));
    auto j = nlohmann::json::parse(in, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

void clickAt(const pxtest::OverlayDesktop& display, int x, int y) {
    display.xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

} // namespace

TEST_F(AppTray, ClickOnTheIconOpensThePanelUnderItWhoseCardsTilesAndKeysAct) {
    storeOneCat(home.path);
    auto app = startProgramForLines(display.name(), home.path);
    ASSERT_TRUE(waitForLine(app, "event loop running"));
    std::optional<Found> icon;
    ASSERT_TRUE(px::test::eventually([&] { return (icon = trayIcon(c, root)).has_value(); }, 10));
    // Clicked at once: the stored sign-in may still be being read, and the click waits for it.
    // The tray may lay its icons out anew after ours came: the icon is looked for at each click.
    auto clickIcon = [&] {
        if (auto now = trayIcon(c, root))
            icon = now;
        clickAt(display, icon->x + icon->width / 2, icon->y + icon->height / 2);
    };
    clickIcon();
    std::optional<Found> panel;
    ASSERT_TRUE(px::test::eventually([&] { return (panel = panelWindow(c, root)).has_value(); }, 10))
        << "no panel after a click on the icon";
    // It slides into its place under the icon.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    panel = panelWindow(c, root);
    ASSERT_TRUE(panel);
    EXPECT_GE(panel->y, icon->y + icon->height);
    EXPECT_LE(panel->y, icon->y + icon->height + 12);
    EXPECT_LE(panel->x + panel->width, icon->x + icon->width + 8);
    if (const char* shot = std::getenv("PX_PANEL_SHOT"))
        std::system(("DISPLAY=" + display.name() + " import -window root " + shot).c_str());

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
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    clickIcon();
    ASSERT_TRUE(px::test::eventually([&] { return (panel = panelWindow(c, root)).has_value(); }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    panel = panelWindow(c, root);
    ASSERT_TRUE(panel);
    // header 60, caption 22, one row of cards 112; 12, caption 22; tiles of 152 x 58, two a row
    const int tilesY = 60 + 22 + 112 + 12 + 22;
    clickAt(display, panel->x + 14 + 76, panel->y + tilesY + 58 + 8 + 29);
    EXPECT_TRUE(
        px::test::eventually([&] { return lastLine().find("fountain=false") != std::string::npos; }, 5))
        << lastLine();

    // A click on the first card hides the cat, and the panel stays.
    clickAt(display, panel->x + 14 + 49, panel->y + 60 + 22 + 56);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(panelWindow(c, root).has_value()) << "the panel stays open after a card's click";

    // The away tile's first chip (five minutes): the household goes out, the panel shows it and
    // closes by itself a moment later.
    const int chipsY = tilesY + 2 * 58 + 8 + 12 + 10 + 17 + 8 + 12;
    clickAt(display, panel->x + 14 + 10 + 18, panel->y + chipsY);
    EXPECT_TRUE(
        px::test::eventually([&] { return readDefaults(home.path).contains("Purrmanorix.awayUntil"); }, 5))
        << readDefaults(home.path).dump();
    EXPECT_EQ(readDefaults(home.path).value("Purrmanorix.awayMinutes", 0.0), 5.0);
    EXPECT_TRUE(px::test::eventually([&] { return !panelWindow(c, root).has_value(); }, 5))
        << "the panel did not close after the away choice";

    // Opened while away, Return calls the pets back in.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    clickIcon();
    ASSERT_TRUE(px::test::eventually([&] { return (panel = panelWindow(c, root)).has_value(); }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
