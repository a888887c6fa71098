// The cat flap and the away key in the program as users start it, on a private X server with
// openbox and a dock-type panel along the bottom.
#include "ProgramDesktop.h"
#include "TestDisplay.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace px::test;

namespace {


struct Shown {
    int x, y, width, height;
};

// The mapped override-redirect windows of exactly w x h pixels on the display: our overlays.
std::vector<Shown> overlaysOfSize(xcb_connection_t* c, int w, int h) {
    std::vector<Shown> out;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return out;
    xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
        if (a && g && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE && g->width == w &&
            g->height == h)
            out.push_back({g->x, g->y, g->width, g->height});
        std::free(a);
        std::free(g);
    }
    std::free(tree);
    return out;
}

// Whether the screen shows `rgb` somewhere inside the rectangle.
bool screenShows(xcb_connection_t* c, Shown r, std::uint32_t rgb) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* img = xcb_get_image_reply(c,
                                    xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, std::int16_t(r.x),
                                                  std::int16_t(r.y), std::uint16_t(r.width),
                                                  std::uint16_t(r.height), ~0u),
                                    nullptr);
    if (!img)
        return false;
    bool found = false;
    const std::uint8_t* d = xcb_get_image_data(img);
    int n = xcb_get_image_data_length(img) / 4;
    for (int i = 0; i < n && !found; ++i) {
        std::uint32_t px =
            std::uint32_t(d[4 * i]) | std::uint32_t(d[4 * i + 1]) << 8 | std::uint32_t(d[4 * i + 2]) << 16;
        found = px == rgb;
    }
    std::free(img);
    return found;
}

struct FlapDesktop {
    XvfbServer server;
    ChildProcess wm, panel, program;
    TempDir home{"px-flap-home"};
    xcb_connection_t* c = nullptr;

    FlapDesktop() {
        startWindowManager(wm, server.display());
        // a dock-type panel along the bottom from x 440 to the right end
        panel = ChildProcess({testWindowTool, "--display", server.display(), "--type", "dock", "--strut", "bottom:48",
                              "--geometry", "1000x48+440+852", "--color", "303030"},
                             server.display());
        panel.line();
        c = xcb_connect(server.display().c_str(), nullptr);
    }
    ~FlapDesktop() {
        program.stop();
        if (c)
            xcb_disconnect(c);
    }
    // A signed-in household of `cats` cats; with `awayUntil`, an away period stored by the last run.
    void household(int cats, std::optional<double> awayUntil = std::nullopt) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < cats; ++i)
            list.push_back(catProfile("id-" + std::to_string(i), "Cat" + std::to_string(i)));
        writeHousehold(home.path, list);
        if (awayUntil) {
            auto j = nlohmann::json::parse(std::ifstream(defaultsFile(home.path)));
            j["Purrmanorix.awayUntil"] = *awayUntil;
            std::ofstream(defaultsFile(home.path)) << j.dump();
        }
    }
    void start() { program = startProgram(server.display(), home.path, {"PX_TEST_LEAVE_SPEED=4"}); }
    // Pets at the default scale are 96 x 132; the flap 72 x 75.
    int petsShown() { return int(overlaysOfSize(c, 96, 132).size()); }
    std::vector<Shown> flaps() { return overlaysOfSize(c, 72, 75); }
    std::string logText() const {
        std::ifstream in(debugLogFile(home.path));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void pressAwayKey() {
        runOnDisplay({"xdotool", "key", "--clearmodifiers", "ctrl+alt+super+k"}, server.display());
    }
};

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

} // namespace

TEST(CatFlapOnX11, TheFlapStandsBesideThePanelAndTheAwayKeySendsThePetsOutAndBack) {
    FlapDesktop d;
    ASSERT_NE(d.c, nullptr);
    d.household(3);
    d.start();
    ASSERT_TRUE(eventually([&] { return d.petsShown() == 3; }, 30)) << d.petsShown();
    // the flap stays on the floor at the bottom right, left of the panel and not on it
    ASSERT_TRUE(eventually([&] { return d.flaps().size() == 1; }, 10));
    // once the panel is known the flap moves beside it (the flap checks its place every 3 s)
    Shown flap = d.flaps().front();
    EXPECT_TRUE(eventually(
        [&] {
            auto f = d.flaps();
            flap = f.empty() ? flap : f.front();
            return flap.x + flap.width <= 440;
        },
        8));
    EXPECT_EQ(flap.y + flap.height, 900);
    EXPECT_LE(flap.x + flap.width, 440);
    EXPECT_GE(flap.x + flap.width, 440 - 30);
    EXPECT_TRUE(eventually([&] { return screenShows(d.c, flap, 0x3E3631); }, 5)) << "no outline on screen";
    EXPECT_TRUE(screenShows(d.c, flap, 0xEFE8DC)) << "no door frame on screen";

    d.pressAwayKey();
    // every pet walks out through the flap, and then nobody is here
    EXPECT_TRUE(eventually(
        [&] {
            std::string text = d.logText();
            return count(text, "leave: ") == 3 && text.find(" AWAY") != std::string::npos;
        },
        60))
        << d.logText().substr(d.logText().size() > 5000 ? d.logText().size() - 5000 : 0);
    EXPECT_EQ(d.petsShown(), 0);

    d.pressAwayKey();
    EXPECT_TRUE(eventually([&] { return d.petsShown() == 3; }, 20)) << d.petsShown();
}

TEST(CatFlapOnX11, AProgramStartedDuringAnAwayPeriodStartsWithThePetsOutside) {
    FlapDesktop d;
    ASSERT_NE(d.c, nullptr);
    double now = double(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    d.household(2, now + 600);
    d.start();
    ASSERT_TRUE(eventually([&] { return d.logText().find(" AWAY") != std::string::npos; }, 30))
        << d.logText();
    // nobody was ever on the desktop, nor walked out
    EXPECT_EQ(d.petsShown(), 0);
    EXPECT_EQ(count(d.logText(), "leave: "), 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(d.petsShown(), 0);
}

namespace {

// A token of the account "katze@example.org" on the service, for a device called `client`.
std::string signIn(const std::string& base, const std::string& client) {
    px::APIClient api(base, std::nullopt);
    auto started = api.call("POST", "auth/start", {}, nlohmann::json{{"email", "katze@example.org"}}, false);
    if (!started)
        return {};
    auto code = nlohmann::json::parse(*started).value("devCode", "");
    auto verified =
        api.call("POST", "auth/verify", {},
                 nlohmann::json{{"email", "katze@example.org"}, {"code", code}, {"client", client}}, false);
    return verified ? nlohmann::json::parse(*verified).value("token", "") : std::string();
}

} // namespace

// The household is on the desktop when another device of the account adds a fourth cat: the
// program's next sync enables it in the settings, and it comes in through the flap.
TEST(CatFlapOnX11, AFourthCatEnabledWhileTheHouseholdIsOnTheDesktopComesInThroughTheFlap) {
    TempDir data("px-flap-service");
    ServiceProcess service(data.path / "service.sqlite");
    ASSERT_TRUE(service.running());
    auto token = signIn(service.base(), "mac"), phone = signIn(service.base(), "ios");
    ASSERT_FALSE(token.empty() || phone.empty());

    FlapDesktop d;
    ASSERT_NE(d.c, nullptr);
    d.household(3);
    auto defaults = nlohmann::json::parse(std::ifstream(defaultsFile(d.home.path)));
    defaults[px::APIClient::baseKey] = service.base();
    std::ofstream(defaultsFile(d.home.path)) << defaults.dump();
    d.program = startProgram(d.server.display(), d.home.path, {"PX_TEST_TOKEN=" + token});
    ASSERT_TRUE(eventually([&] { return d.petsShown() == 3; }, 30)) << programOutput(d.home.path);
    // the flap stands beside the panel, and the program's first sync is done
    Shown flap{};
    ASSERT_TRUE(eventually(
        [&] {
            auto f = d.flaps();
            flap = f.empty() ? flap : f.front();
            return !f.empty() && flap.x + flap.width <= 440;
        },
        10));

    px::APIClient other(service.base(), phone);
    nlohmann::json fourth{{"id", "id-4"},
                          {"species", "katze"},
                          {"updatedAt", 1},
                          {"profile", catProfile("id-4", "Vierte", "tabby", "#B98A5A")}};
    ASSERT_TRUE(other.call("PUT", "sync/pets", {}, nlohmann::json{{"pets", {fourth}}}));

    // It shows up first at the flap, while the others stay where they are.
    std::vector<Shown> pets;
    ASSERT_TRUE(eventually(
        [&] {
            pets = overlaysOfSize(d.c, 96, 132);
            return pets.size() == 4;
        },
        100))
        << programOutput(d.home.path);
    bool atFlap = std::any_of(pets.begin(), pets.end(), [&](const Shown& p) {
        return std::abs(p.x + p.width / 2 - (flap.x + flap.width / 2)) < 80 && p.y + p.height >= 900 - 3;
    });
    std::string seen;
    for (auto& p : pets)
        seen += " " + std::to_string(p.x + p.width / 2) + "," + std::to_string(p.y + p.height);
    EXPECT_TRUE(atFlap) << "flap " << flap.x + flap.width / 2 << " pets" << seen;
}
