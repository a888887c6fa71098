// Pets travelling over real windows: the program as users start it, on a private X server with
// openbox, made to tour (PX_FORCE), followed through the pet lines of its debug log.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>

using namespace px::test;

namespace {

// What the pet lines of a debug log tell about each pet's ways.
struct Travels {
    // Every support a pet was seen on, in order, repeats dropped.
    std::map<std::string, std::vector<std::string>> supports;

    void read(const std::filesystem::path& log) {
        supports.clear();
        static const std::regex pet(
            R"(^(.+?) (platform\(\d+\)|wall\(\d+, (?:left|right)\)|slide\(\d+\)|hang\(\d+\)|floor|air|held) )");
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("t=", 0) != 0)
                continue;
            std::size_t at = 0;
            while ((at = line.find(" | ", at)) != std::string::npos) {
                at += 3;
                std::smatch m;
                std::string rest = line.substr(at);
                if (!std::regex_search(rest, m, pet))
                    continue;
                auto& seen = supports[m[1].str()];
                if (seen.empty() || seen.back() != m[2].str())
                    seen.push_back(m[2].str());
            }
        }
    }
    // A pet that stood on one window top and later on another.
    bool someoneWentOn() const {
        for (auto& [name, seen] : supports) {
            std::optional<std::string> first;
            for (auto& s : seen) {
                if (s.rfind("platform(", 0) != 0)
                    continue;
                if (first && *first != s)
                    return true;
                first = first.value_or(s);
            }
        }
        return false;
    }
    bool anyone(const std::string& kind) const {
        for (auto& [name, seen] : supports)
            for (auto& s : seen)
                if (s.rfind(kind, 0) == 0)
                    return true;
        return false;
    }
    std::string dump() const {
        std::string out;
        for (auto& [name, seen] : supports) {
            out += name + ":";
            for (auto& s : seen)
                out += " " + s;
            out += "\n";
        }
        return out;
    }
};

// The pet as the last state line of the debug log shows it.
std::optional<PetSeen> lastSeen(const std::filesystem::path& log, const std::string& name) {
    auto lines = readStateLines(log);
    if (lines.empty())
        return std::nullopt;
    if (const PetSeen* p = lines.back().pet(name))
        return *p;
    return std::nullopt;
}

// A desktop of its own with openbox, undecorated windows of another process on it, and the
// program started there with a household of its own.
class PetPlansOnX11 : public ::testing::Test {
  protected:
    // `size` as Xvfb takes it; `windows`: title and geometry ("WxH+X+Y") of each window, opened in
    // this order; `pets`: the household's profiles; `env`: the program's further variables.
    // `beforeWindowManager` runs on the display before openbox starts.
    void start(const std::string& size, const std::vector<std::pair<std::string, std::string>>& windows,
               const nlohmann::json& pets, const std::vector<std::string>& env = {},
               const std::function<void(const std::string&)>& beforeWindowManager = {}) {
        display.emplace(size);
        ASSERT_TRUE(display->ok()) << "Xvfb did not start";
        if (beforeWindowManager)
            beforeWindowManager(display->name());
        ASSERT_TRUE(display->startWindowManager()) << "openbox does not manage windows";
        for (const auto& [title, geometry] : windows) {
            opened[title] =
                openOtherWindow(display->name(), {"--geometry", geometry, "--undecorated", "--title", title});
            ASSERT_NE(opened[title].id, 0u) << "no window " << title << " from px_test_window";
        }
        writeHousehold(home.path, pets);
        program = startProgram(display->name(), home.path, env);
    }

    std::optional<pxtest::OverlayDesktop> display;
    std::map<std::string, OtherWindow> opened;
    TempDir home{"px-plans-home"};
    const std::filesystem::path log = debugLogFile(home.path);
    ChildProcess program;
};

// Where a press lands on the one pet on the desktop: the middle of the largest rectangle of its
// window's input shape (the pixels that take the pointer), on the root. A pet's body is where its
// pose puts it: lying asleep, it is much lower in its picture than standing.
std::optional<std::pair<int, int>> pressPointOnThePet(xcb_connection_t* c) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::optional<std::pair<int, int>> point;
    walkWindows(c, root, [&](xcb_window_t w, int depth) {
        auto r = depth == 0 ? rootRect(c, w) : std::nullopt;
        if (point || !r || r->width != 96 || r->height != 132 ||
            !windowProperty(c, w, XCB_ATOM_WM_CLASS).starts_with("purrmanorix"))
            return;
        auto* shape = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_INPUT), nullptr);
        if (!shape)
            return;
        const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(shape);
        const int n = xcb_shape_get_rectangles_rectangles_length(shape);
        const xcb_rectangle_t* best = nullptr;
        for (int i = 0; i < n; ++i)
            if (!best || rects[i].width * rects[i].height > best->width * best->height)
                best = &rects[i];
        if (best && best->width * best->height < 96 * 132)
            point = std::pair{r->x + best->x + best->width / 2, r->y + best->y + best->height / 2};
        std::free(shape);
    });
    return point;
}

} // namespace

// Two windows on a 1440 x 900 screen, at scale 3: a low one standing on the floor (x 100..500,
// top 350 up) and a higher one beside it (x 600..1100, its underside 350 up and its top 550 up).
// Every tour that the layout allows goes one fixed way, whatever the pets draw on the way:
// - from the floor to the low top: the top is too high for a hop and its window has no underside,
//   so the cat climbs its side;
// - from the floor to the high top: its sides are too high to climb and no lower top is a hop
//   away, so the cat leaps up to its underside, hangs and pulls itself up (or, when it draws
//   against the leap, it does not set out at all);
// - between the two tops: a jump across, or a slide down the front and a climb back from the floor.
// Which tours come first is the pets' choice; so the test waits for a number of tours, not for a
// time: however slow the machine, enough tours show every way.
TEST_F(PetPlansOnX11, TouringCatsClimbJumpAndHangFromWindowToWindow) {
    nlohmann::json cats = nlohmann::json::array();
    for (const char* name : {"Anni", "Bela", "Cleo"})
        cats.push_back(catProfile(std::string("id-") + name, name));
    ASSERT_NO_FATAL_FAILURE(start("1440x900x24", {{"low", "400x350+100+550"}, {"high", "500x200+600+350"}},
                                  cats, {"PX_FORCE=tour"}));

    Travels travels;
    int tours = 0;
    auto shown = [&] {
        travels.read(log);
        const std::string all = debugLogText(home.path);
        tours = occurrences(all, " tours to ");
        // a hang is short: its note tells of it even when no state line fell into it
        return travels.someoneWentOn() && travels.anyone("wall(") && occurrences(all, " hangs under ") > 0 &&
               travels.anyone("air");
    };
    // Forty tours all but certainly hold each way; the time is only a guard against a program
    // that stopped touring altogether.
    eventually([&] { return shown() || tours >= 40; }, 900);
    EXPECT_TRUE(shown()) << "after " << tours << " tours:\n" << travels.dump();
    EXPECT_GT(tours, 0);
}

// A cat on a window whose top is 480 points above the floor, startled by a notification banner,
// runs off the window's end and comes down on the floor. (A startled cat now and then only hisses
// and stays: then another banner comes, as they do.)
TEST_F(PetPlansOnX11, AStartledCatJumpsDownFromAHighWindowToTheFloor) {
    // 1440 x 900: the top at root y 420 is 480 points above the floor
    ASSERT_NO_FATAL_FAILURE(start("1440x900x24", {{"high", "600x150+420+420"}},
                                  nlohmann::json::array({catProfile("id-Mia", "Mia")}),
                                  {"PX_TEST_AT=2:topwindow"}));

    auto onTop = [&] {
        auto p = lastSeen(log, "Mia");
        return p && p->support == "platform" && std::fabs(p->y - 480) < 1;
    };
    ASSERT_TRUE(eventually(onTop, 30)) << programOutput(home.path) << eventLines(home.path);

    // The program counts the banners on screen and is startled when there are more than at its
    // last look: a banner that replaced another between two looks is no new one to it. So every
    // banner stays, and the next comes below it, as they pile up on a busy desktop: each one is
    // one more on screen, and the program notes each.
    std::vector<OtherWindow> banners;
    bool left = false;
    while (banners.size() < 6 && !left) {
        const std::string top = std::to_string(40 + 90 * banners.size());
        banners.push_back(
            openOtherWindow(display->name(), {"--geometry", "350x80+1060+" + top, "--type", "notification",
                                              "--override-redirect", "--title", "banner"}));
        ASSERT_NE(banners.back().id, 0u) << "no banner from px_test_window";
        const std::string noted = "notification banner (" + std::to_string(banners.size()) + ")";
        ASSERT_TRUE(eventually([&] { return debugLogText(home.path).find(noted) != std::string::npos; }, 30))
            << "the program did not note banner " << banners.size() << ":\n"
            << eventLines(home.path);
        // a cat that only hissed is startled again by the next banner once its fright is over
        left = eventually([&] { return !onTop(); }, 15);
    }
    ASSERT_TRUE(left) << "the cat stayed on the window through " << banners.size() << " banners";
    EXPECT_TRUE(eventually(
        [&] {
            auto p = lastSeen(log, "Mia");
            return p && p->support == "floor";
        },
        30))
        << "the cat never reached the floor";
}

// A dog carried onto a high window by the user, and put down there calmly, gets down by itself:
// dogs do not climb, so a jump down is its only way.
TEST_F(PetPlansOnX11, ADogPutOnAHighWindowGetsDownByItself) {
    const int height = pxtest::OverlayDesktop::height;
    const double scale = 3; // the settings' default size
    auto rootY = [&](double worldY) { return int(height - worldY); };
    auto rex = catProfile("id-Rex", "Rex");
    rex["species"] = "dog";
    // a sociable dog is mostly calm in the hand (a dog that breaks free is picked up again)
    rex["personality"]["sociability"] = 1.0;
    rex["personality"]["shyness"] = 0.0;
    // the top 600 points above the floor
    ASSERT_NO_FATAL_FAILURE(
        start("1280x800x24", {{"high", "500x120+500+200"}}, nlohmann::json::array({rex})));
    auto state = [&] { return lastSeen(log, "Rex"); };
    xcb_connection_t* c = xcb_connect(display->name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    struct Closing {
        xcb_connection_t* c;
        ~Closing() { xcb_disconnect(c); }
    } closing{c};
    // one xdotool call for a whole path: a loaded machine runs it as one quick stroke
    auto path = [&](const std::vector<std::pair<int, int>>& points) {
        std::string args;
        for (auto [x, y] : points)
            args += "mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " ";
        display->xdotool(args);
    };
    // The next state line of Rex's that `holds`, or none when he is in none of them for `seconds`.
    auto awaitState = [&](auto holds, double seconds) {
        std::optional<PetSeen> seen;
        eventually(
            [&] {
                auto now = state();
                if (now && holds(*now))
                    seen = now;
                return seen.has_value();
            },
            seconds);
        return seen;
    };

    // Picked up on the floor and set down on the window's top. Each step waits for the program to
    // show it has seen it, so a slow machine only makes it slower: a press that missed him (he
    // walked on) or a dog that broke free is tried again.
    std::vector<std::string> tries;
    bool putUp = false;
    for (int attempt = 0; attempt < 8 && !putUp; ++attempt) {
        // standing on the floor: at one place in two state lines in a row
        ASSERT_TRUE(eventually(
            [&] {
                auto lines = readStateLines(log);
                const PetSeen* before = lines.size() >= 2 ? lines[lines.size() - 2].pet("Rex") : nullptr;
                const PetSeen* now = lines.empty() ? nullptr : lines.back().pet("Rex");
                return before && now && now->support == "floor" && before->support == "floor" &&
                       before->x == now->x;
            },
            60));
        auto body = pressPointOnThePet(c);
        ASSERT_TRUE(body) << "no pet window with an input shape";
        auto [x, y] = *body;
        path({{x, y}});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        display->xdotool("mousedown 1");
        std::vector<std::pair<int, int>> up;
        for (int step = 1; step <= 5; ++step)
            up.emplace_back(x, y - 30 * step);
        path(up);
        if (!awaitState([](const PetSeen& p) { return p.support == "held"; }, 10)) {
            display->xdotool("mouseup 1");
            tries.push_back("not picked up");
            continue;
        }
        // The hand holds the dog 23 sprite pixels above its feet: its feet just above the top.
        const int gx = 750, gy = rootY(600 + 6 + 23 * scale);
        std::vector<std::pair<int, int>> over;
        for (int step = 1; step <= 10; ++step)
            over.emplace_back(x + (gx - x) * step / 10, (y - 150) + (gy - (y - 150)) * step / 10);
        path(over);
        // At rest in the hand above the top before the release, so that it is no throw: two state
        // lines (half a second apart) that show him held where the pointer stopped.
        auto atGoal = [&](const PetSeen& p) { return p.support != "held" || std::fabs(p.x - gx) < 1; };
        auto first = awaitState(atGoal, 15);
        std::optional<PetSeen> second;
        if (first && first->support == "held") {
            const std::size_t lines = readStateLines(log).size();
            eventually([&] { return readStateLines(log).size() >= lines + 2; }, 15);
            second = state();
        }
        display->xdotool("mouseup 1");
        if (!second || second->support != "held") {
            tries.push_back("broke free in the hand");
            continue;
        }
        auto landed = awaitState([](const PetSeen& p) { return p.support == "platform" || p.support == "floor"; }, 15);
        putUp = landed && landed->support == "platform" && std::fabs(landed->y - 600) < 1;
        if (!putUp)
            tries.push_back(landed ? "came down on the " + landed->support : "never landed");
    }
    ASSERT_TRUE(putUp) << "the dog was never put down on the window: " << ::testing::PrintToString(tries)
                       << eventLines(home.path);
    EXPECT_TRUE(eventually(
        [&] {
            auto s = state();
            return s && s->support == "floor";
        },
        120))
        << "the dog stayed on the window";
}

// A monitor added beside the first one (as a second display is plugged in) makes a cat standing on
// a window top fall where it stands, down to the floor under it.
TEST_F(PetPlansOnX11, PetsOnWindowTopsAreCaughtAgainByAWindowTheMonitorChangeLeftInPlace) {
    // put on the top, it loafs there for 45 s
    ASSERT_NO_FATAL_FAILURE(start(
        "2400x900x24", {{"high", "600x150+420+420"}}, nlohmann::json::array({catProfile("id-Mia", "Mia")}),
        {"PX_TEST_AT=2:topwindow"}, [](const std::string& name) {
            ASSERT_TRUE(runOnDisplay({"xrandr", "--output", "screen", "--primary"}, name));
        }));
    std::optional<PetSeen> top;
    ASSERT_TRUE(eventually(
        [&] {
            top = lastSeen(log, "Mia");
            return top && top->support == "platform" && std::fabs(top->y - 480) < 1;
        },
        30))
        << programOutput(home.path);

    const std::size_t before = readStateLines(log).size();
    ASSERT_TRUE(display->splitIntoTwoMonitors());
    // The change drops the pets on window tops, and a window it left where it was (this one keeps
    // its place in the world) catches them again at once: Mia's loaf ends, and she is back on the
    // same top where she stood, not on the floor below.
    std::optional<PetSeen> after;
    std::string seen; // Mia's way since the change, for a failure
    EXPECT_TRUE(eventually(
        [&] {
            auto lines = readStateLines(log);
            seen.clear();
            for (std::size_t i = before; i < lines.size(); ++i) {
                const PetSeen* p = lines[i].pet("Mia");
                if (!p)
                    continue;
                seen += p->support + " " + p->anim + " x=" + std::to_string(p->x) +
                        " y=" + std::to_string(p->y) + "\n";
                if (p->support == "air" || (p->support == "platform" && p->anim == top->anim))
                    continue;
                after = *p;
                return true;
            }
            return false;
        },
        30))
        << "Mia still loafs where she lay:\n"
        << seen;
    ASSERT_TRUE(after) << seen;
    EXPECT_EQ(after->support, "platform") << seen;
    EXPECT_EQ(after->windowID, top->windowID) << seen;
    EXPECT_NEAR(after->x, top->x, 40) << seen;
    EXPECT_NEAR(after->y, 480, 1) << seen;
}
