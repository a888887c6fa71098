// Screens as users lay them out: two monitors of different heights with icewm's taskbar on the
// short one, either way round, and a monitor taken away and given back. Each monitor's floor is
// its own bottom, or the top of a bar that really stands on it.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "XWorld.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/MemoryDefaults.h"
#include "platform/linux/LinuxMissionControl.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XDockInfo.h"
#include "platform/linux/XReply.h"
#include "platform/linux/XScreens.h"
#include "platform/linux/XWindowList.h"

#include <gtest/gtest.h>

#include "tests/common/TempDir.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

using namespace px;
using namespace px::test;

namespace {

// The bottom of the work area icewm announces, in root pixels; nothing before it announces one.
std::optional<double> workAreaBottom(XConnection& x) {
    auto* c = x.raw();
    XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, x.root(), x.atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 16)
        return std::nullopt;
    auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    return double(v[1]) + v[3];
}

// A short monitor of 1280 x 720 (the primary, where icewm puts its taskbar) and a tall one of
// 1280 x 1024 beside it, on one Xvfb of 2560 x 1024. The parameter: whether the short one is on
// the right.
class MonitorsOfDifferentHeights : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!installed("icewm"))
            GTEST_SKIP() << "no icewm here";
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        ASSERT_TRUE(setShort() && setTall()) << "xrandr could not set the monitors";
        ASSERT_TRUE(runOnDisplay({"xrandr", "--output", "screen", "--primary"}, display.name()));
        auto opened = XConnection::open(display.name().c_str());
        ASSERT_TRUE(opened) << opened.error().describe();
        x = *opened;
        ASSERT_TRUE(display.startWindowManager("icewm")) << "icewm did not start";
        // icewm announces its taskbar's room a moment after it has started
        ASSERT_TRUE(eventually([&] { return workAreaBottom(*x) && *workAreaBottom(*x) < 710; }))
            << "icewm shows no taskbar on the short monitor";
        real = std::make_unique<XWorld>(*x, missionControl, clock, settings);
    }

    bool shortOnRight() const { return GetParam(); }
    int shortX() const { return shortOnRight() ? 1280 : 0; }
    int tallX() const { return shortOnRight() ? 0 : 1280; }
    bool setShort() {
        return runOnDisplay({"xrandr", "--setmonitor", "PX-SHORT",
                             "1280/340x720/190+" + std::to_string(shortX()) + "+0", "screen"},
                            display.name());
    }
    bool setTall() {
        return runOnDisplay({"xrandr", "--setmonitor", "PX-TALL",
                             "1280/340x1024/270+" + std::to_string(tallX()) + "+0", "none"},
                            display.name());
    }

    // The screens once they are `count`, read after the server's events came in.
    const std::vector<Screen>& screensWhen(std::size_t count) {
        eventually([&] {
            x->dispatch();
            return real->screens.screens().size() == count;
        });
        return real->screens.screens();
    }

    // Both monitors, each with its own floor: the taskbar's top on the short one (the primary, whose
    // bottom left is the world's origin), the bottom edge on the tall one.
    void expectOwnFloors() {
        const double bar = 720 - *workAreaBottom(*x);
        ASSERT_GT(bar, 8) << "icewm shows no taskbar";
        ASSERT_LT(bar, 100);
        const auto& all = screensWhen(2);
        ASSERT_EQ(all.size(), 2u);
        const Screen& shortOne = all[0];
        const Screen& tall = all[1];
        const double tallLeft = shortOnRight() ? -1280 : 1280;
        EXPECT_EQ(shortOne.frame, (Rect{0, 0, 1280, 720}));
        EXPECT_EQ(tall.frame, (Rect{tallLeft, -304, 1280, 1024}));
        EXPECT_EQ(shortOne.bottomPanel, bar);
        EXPECT_EQ(shortOne.visibleFrame, (Rect{0, bar, 1280, 720 - bar}));
        EXPECT_EQ(tall.bottomPanel, 0);
        EXPECT_EQ(tall.visibleFrame, tall.frame);

        real->world.refresh();
        EXPECT_EQ(real->world.floorY(640, 400), bar);
        EXPECT_EQ(real->world.floorY(tallLeft + 640, 400), -304);
        // a body dropped on the tall monitor falls past the short one's floor line
        auto hit = real->world.landing(tallLeft + 640, bar + 5, -400);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->y, -304);
        EXPECT_EQ(real->world.floorSegment({tallLeft + 640, -304}), (XRange{tallLeft, tallLeft + 1280}));
    }

    pxtest::OverlayDesktop display{"2560x1024x24"};
    std::shared_ptr<XConnection> x;
    FakeMediaClock clock;
    MemoryDefaults defaults;
    VirtualMainQueue queue{&clock};
    AppSettings settings{defaults, queue};
    LinuxMissionControl missionControl;
    std::unique_ptr<XWorld> real;
};

TEST_P(MonitorsOfDifferentHeights, EachMonitorHasTheFloorOfItsOwnBottomAgainAfterTheTallOneCameBack) {
    expectOwnFloors();

    // The tall monitor goes: the short one is left, with its taskbar.
    ASSERT_TRUE(runOnDisplay({"xrandr", "--delmonitor", "PX-TALL"}, display.name()));
    const auto& one = screensWhen(1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].frame, (Rect{0, 0, 1280, 720}));

    // It comes back where it was.
    ASSERT_TRUE(setTall());
    ASSERT_EQ(screensWhen(2).size(), 2u);
    ASSERT_TRUE(eventually([&] {
        x->dispatch();
        return workAreaBottom(*x) && *workAreaBottom(*x) < 710 && real->screens.screens().size() == 2 &&
               real->screens.screens()[0].bottomPanel > 8;
    })) << "icewm did not set its taskbar up again";
    expectOwnFloors();
    display.keepScreenshot(std::string("monitors-") + (shortOnRight() ? "short-right" : "short-left") +
                           ".png");
}

// The program on that desk: the bowl and the fountain, kept on the tall monitor when it last ran,
// fall to its bottom edge, not onto a line as high as the short one's taskbar.
TEST_P(MonitorsOfDifferentHeights, ThingsOnTheTallMonitorStandOnItsBottom) {
    xcb_connection_t* c = x->raw();
    paintRoot(c, 0x204030);
    TempDir home("px-monitors");
    writeHousehold(home.path);
    const double tallLeft = shortOnRight() ? -1280 : 1280;
    {
        nlohmann::json defaults;
        std::ifstream(defaultsFile(home.path)) >> defaults;
        defaults["Purrmanorix.props.v1"] = {{"bowl", {tallLeft + 500, 300}},
                                            {"fountain", {tallLeft + 800, 300}}};
        std::ofstream(defaultsFile(home.path)) << defaults.dump();
    }
    ChildProcess app = startProgram(display.name(), home.path, {"PX_HOUR=1"});
    auto standing = [&](const char* kind, double y) {
        std::ifstream in(debugLogFile(home.path));
        std::string line, last;
        while (std::getline(in, line))
            if (line.starts_with("t="))
                last = line;
        const int x = int(tallLeft) + (kind[0] == 'b' ? 500 : 800);
        return last.find(std::string(kind) + ":" + std::to_string(x) + "," + std::to_string(int(y)) + " ") !=
               std::string::npos;
    };
    EXPECT_TRUE(eventually([&] { return standing("bowl", -304) && standing("fountain", -304); }, 40))
        << "the props did not come to stand on the tall monitor's bottom:\n"
        << debugLogText(home.path).substr(0, 2000);
    // on the screen: the bowl's picture right above the bottom edge of the tall monitor
    const int bowlX = int(tallLeft) + 500 + (shortOnRight() ? 1280 : 0);
    EXPECT_TRUE(eventually(
        [&] {
            auto shot = Screenshot::grab(c);
            return shot && shot->countUnlike(bowlX - 20, 1000, bowlX + 20, 1024, 0x204030) > 50;
        },
        10))
        << "no bowl at the bottom of the tall monitor";
    display.keepScreenshot(std::string("monitors-program-") +
                           (shortOnRight() ? "short-right" : "short-left") + ".png");
}

INSTANTIATE_TEST_SUITE_P(X11, MonitorsOfDifferentHeights, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "ShortOnTheRight" : "ShortOnTheLeft"; });

} // namespace

namespace {

// The program as a user starts it on a desktop of the test's own (a window manager, a welcomed and
// signed-in household whose cats mostly doze, PX_HOUR=1), watched through its debug log and the
// screen.
class ProgramOnScreens : public ::testing::Test {
  protected:
    void start(const std::string& size, const std::string& wm) {
        if (!installed(wm))
            GTEST_SKIP() << "no " << wm << " here";
        display = std::make_unique<pxtest::OverlayDesktop>(size);
        ASSERT_TRUE(display->ok()) << "Xvfb did not start";
        ASSERT_TRUE(display->startWindowManager(wm)) << wm << " did not start";
        c = xcb_connect(display->name().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        paintRoot(c, ground);
        // three cats of its own that mostly doze where they land (see keepCatsDozing())
        nlohmann::json cats = nlohmann::json::array();
        for (const char* name : {"Nelo", "Trixa", "Wumbi"})
            cats.push_back(catProfile(std::string("id-") + name, name));
        writeHousehold(home.path, cats);
        nlohmann::json defaults;
        std::ifstream(defaultsFile(home.path)) >> defaults;
        auto& settings = defaults["Purrmanorix.settings.v1"];
        for (const char* off : {"allowClimbing", "allowHiding", "chaseMouse", "catsInteract"})
            settings[off] = false;
        std::ofstream(defaultsFile(home.path)) << defaults.dump();
    }
    void run() { app = startProgram(display->name(), home.path, {"PX_TEST_LEAVE_SPEED=4"}); }
    // A dock-type panel along the bottom at the left end. (The flap of a signed-in household shows
    // once the desktop changed after the start.)
    void dock() {
        windows.push_back(openOtherWindow(
            display->name(), {"--type", "dock", "--strut", "bottom:48", "--geometry",
                              "400x48+0+" + std::to_string(rootHeight() - 48), "--color", "303030"}));
        ASSERT_NE(windows.back().id, 0u);
    }
    void TearDown() override {
        app.stop();
        windows.clear();
        if (c)
            xcb_disconnect(c);
    }

    // The root's height now (the connection's setup keeps the one it started with).
    int rootHeight() const {
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr);
        int h = g ? g->height : 0;
        std::free(g);
        return h;
    }

    // The debug log's state lines as they were written, raw.
    std::vector<std::string> rawLines() {
        std::vector<std::string> out;
        std::ifstream in(debugLogFile(home.path));
        std::string line;
        while (std::getline(in, line))
            if (line.starts_with("t="))
                out.push_back(line);
        return out;
    }
    // The newest state line that `done` holds for, waited for up to `seconds`.
    std::optional<StateLine> waitForLine(const std::function<bool(const StateLine&)>& done,
                                         double seconds = 30) {
        std::optional<StateLine> found;
        eventually(
            [&] {
                auto all = readStateLines(debugLogFile(home.path));
                if (!all.empty() && done(all.back()))
                    found = all.back();
                return found.has_value();
            },
            seconds);
        return found;
    }
    // Where the props stand in the newest state line: kind -> (x, y).
    std::map<std::string, std::pair<double, double>> props() {
        auto lines = rawLines();
        std::map<std::string, std::pair<double, double>> out;
        if (lines.empty())
            return out;
        auto at = lines.back().find(" props=");
        if (at == std::string::npos)
            return out;
        std::istringstream in(lines.back().substr(at + 7, lines.back().find(" treats=") - at - 7));
        std::string piece;
        while (in >> piece) {
            auto colon = piece.find(':'), comma = piece.find(',');
            if (colon != std::string::npos && comma != std::string::npos)
                out[piece.substr(0, colon)] = {std::stod(piece.substr(colon + 1, comma - colon - 1)),
                                               std::stod(piece.substr(comma + 1))};
        }
        return out;
    }

    // A pet's piece of a raw state line.
    static std::string pieceOf(const std::string& line, const std::string& name) {
        auto at = line.find(" | " + name + " ");
        if (at == std::string::npos)
            return {};
        auto end = line.find(" | ", at + 3);
        return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }

    // Sends the window manager a message about `window` (the root for the workspace).
    void tellWindowManager(xcb_window_t window, const char* type, std::array<std::uint32_t, 5> data) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window;
        m.type = px::test::detail::internAtom(c, type);
        for (int i = 0; i < 5; ++i)
            m.data.data32[i] = data[std::size_t(i)];
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(c);
    }

    // A wide, low window along the bottom, its frame's top `above` pixels over the root's bottom:
    // the cats drop in from 40 points above the floor or higher and land on it.
    OtherWindow& lowWindow(int above, const std::string& colour = "3366aa") {
        const int h = rootHeight();
        windows.push_back(
            openOtherWindow(display->name(), {"--geometry", "1200x40+40+" + std::to_string(h - above),
                                              "--color", colour, "--title", "low"}));
        EXPECT_NE(windows.back().id, 0u);
        EXPECT_TRUE(eventually([&] { return topLevelOf(c, windows.back().id) != windows.back().id; }));
        return windows.back();
    }

    // The first pet standing on the top of the window with frame `frame`, once one does (the
    // time only guards against a program that never puts one there: a loaded machine starts the
    // sanitizer build slowly).
    std::optional<PetSeen> petOn(xcb_window_t frame, double seconds = 120) {
        std::optional<PetSeen> found;
        waitForLine(
            [&](const StateLine& s) {
                for (const auto& p : s.pets)
                    if (p.support == "platform" && p.windowID == frame && p.anim != "fall") {
                        found = p;
                        return true;
                    }
                return false;
            },
            seconds);
        return found;
    }

    static constexpr std::uint32_t ground = 0x204030;
    std::unique_ptr<pxtest::OverlayDesktop> display;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::vector<OtherWindow> windows;
    TempDir home{"px-screens"};
    ChildProcess app;
};

// xrandr switches the screen from 1600 x 900 to 1024 x 768: the bowl, fountain and litter box that
// stood at the right end of the larger screen and the pets all stand on the smaller one, and
// nothing of ours is left outside it.
TEST_F(ProgramOnScreens, AfterTheScreenShrinksEveryItemStandsOnIt) {
    start("1600x900x24", "openbox");
    run();
    ASSERT_TRUE(eventually(
        [&] {
            auto p = props();
            return p.size() >= 3 &&
                   std::all_of(p.begin(), p.end(), [](auto& e) { return e.second.second == 0; });
        },
        40))
        << "the props did not settle:\n"
        << programOutput(home.path);
    auto before = props();
    EXPECT_TRUE(std::any_of(before.begin(), before.end(), [](auto& e) { return e.second.first > 1100; }))
        << "no prop stands beyond where the smaller screen ends";

    ASSERT_TRUE(runOnDisplay(
        {"xrandr", "--newmode", "1024x768", "60", "1024", "1048", "1184", "1344", "768", "771", "777", "806"},
        display->name()));
    ASSERT_TRUE(runOnDisplay({"xrandr", "--addmode", "screen", "1024x768"}, display->name()));
    ASSERT_TRUE(runOnDisplay({"xrandr", "--output", "screen", "--mode", "1024x768", "--fb", "1024x768"},
                             display->name()));
    ASSERT_EQ(rootHeight(), 768);

    // Everything of ours stands on the screen, the props on its floor. A window's middle counts, not
    // its edges: a speech bubble's window reaches a few clear pixels below the pet it stands over.
    std::string outside; // what of ours was seen off the screen last, for a failure
    auto allOn = [&] {
        for (const auto& r : overlayWindows(c, Overlays::program))
            if (const int mx = r.x + r.width / 2, my = r.y + r.height / 2;
                mx < 0 || my < 0 || mx >= 1024 || my >= 768) {
                outside = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                          std::to_string(r.x) + "+" + std::to_string(r.y);
                return false;
            }
        auto p = props();
        return p.size() == before.size() && std::all_of(p.begin(), p.end(), [](auto& e) {
                   return e.second.first > 0 && e.second.first < 1024 && e.second.second == 0;
               });
    };
    EXPECT_TRUE(eventually(allOn, 20)) << "off the screen: " << outside << "\n" << rawLines().back();
    display->keepScreenshot("screen-shrank.png");
}

// The window a pet stands on goes full screen: the pet is not carried up to the new top, it drops
// from where it stood and hides under the application.
TEST_F(ProgramOnScreens, APetOnAWindowThatGoesFullScreenDropsFromWhereItStoodAndHides) {
    start("1440x900x24", "openbox");
    auto& low = lowWindow(42);
    run();
    const xcb_window_t frame = topLevelOf(c, low.id);
    auto rider = petOn(frame);
    ASSERT_TRUE(rider) << "no cat landed on the window";
    const std::size_t seen = rawLines().size();

    tellWindowManager(low.id, "_NET_WM_STATE",
                      {1, px::test::detail::internAtom(c, "_NET_WM_STATE_FULLSCREEN"), 0, 1, 0});
    ASSERT_TRUE(eventually([&] {
        auto r = rootRect(c, frame);
        return r && r->width == 1440 && r->height == 900;
    })) << "openbox did not make the window full screen";
    auto hidden = waitForLine([&](const StateLine& s) {
        const auto* p = s.pet(rider->name);
        return p && p->support == "floor" &&
               pieceOf(rawLines().back(), rider->name).find(" HIDDEN") != std::string::npos;
    });
    ASSERT_TRUE(hidden) << rider->name << " did not hide under the full-screen window";
    // It never stood or flew higher than where it was, nor moved aside with the window's edge.
    auto all = readStateLines(debugLogFile(home.path));
    for (std::size_t i = seen; i < all.size(); ++i) {
        const auto* p = all[i].pet(rider->name);
        ASSERT_TRUE(p);
        EXPECT_LE(p->y, rider->y + 1) << "at t=" << all[i].t << " " << p->support << " " << p->anim;
        if (p->support == "air") {
            EXPECT_NEAR(p->x, rider->x, 30) << "at t=" << all[i].t;
        }
    }
    // Nothing of ours shows over it (by day the sun's light goes too), once the frame that hid
    // the pet has reached the screen.
    int over = 0;
    EXPECT_TRUE(eventually([&] {
        auto shot = Screenshot::grab(c);
        over = shot ? shot->countUnlike(0, 0, 1440, 900, 0x3366aa) : 1440 * 900;
        return over == 0;
    })) << over
        << " pixels of ours show over the window";
    display->keepScreenshot("pet-window-full-screen.png");
}

// icewm shows another workspace: the pets drop off the windows left behind, and no top of them is
// left to stand on; back on the first workspace they stay on the floor.
TEST_F(ProgramOnScreens, AfterAWorkspaceSwitchThePetsDropOffTheWindowsLeftBehind) {
    start("1440x900x24", "icewm");
    auto x = XConnection::open(display->name().c_str());
    ASSERT_TRUE(x);
    ASSERT_TRUE(eventually([&] { return workAreaBottom(**x) && *workAreaBottom(**x) < 890; }))
        << "icewm shows no taskbar";
    auto& low = lowWindow(110);
    run();
    const xcb_window_t frame = topLevelOf(c, low.id);
    auto rider = petOn(frame);
    ASSERT_TRUE(rider) << "no cat landed on the window";
    const auto r = rootRect(c, frame);
    ASSERT_TRUE(r);
    EXPECT_EQ(rider->y, rootHeight() - r->y);

    tellWindowManager(root, "_NET_CURRENT_DESKTOP", {1, 0, 0, 0, 0});
    auto dropped = waitForLine([&](const StateLine& s) {
        return s.windows == 0 && s.platforms == 0 &&
               std::all_of(s.pets.begin(), s.pets.end(),
                           [](const PetSeen& p) { return p.support == "floor"; });
    });
    ASSERT_TRUE(dropped) << "the pets did not drop off: " << rawLines().back();
    const double floorY = dropped->pet(rider->name)->y;
    EXPECT_LT(floorY, rider->y);
    // the screen shows nothing up where the window's top was, above the pets on the floor
    auto shot = Screenshot::grab(c);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->countUnlike(0, 0, 1440, 780, ground), 0) << "something is left up there";
    display->keepScreenshot("workspace-switched.png");

    // Back: the window is there again, the pets stay where they landed.
    tellWindowManager(root, "_NET_CURRENT_DESKTOP", {0, 0, 0, 0, 0});
    auto back = waitForLine([&](const StateLine& s) { return s.windows == 1; });
    ASSERT_TRUE(back);
    const auto* p = back->pet(rider->name);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->support, "floor");
    EXPECT_EQ(p->y, floorY);
}

} // namespace
