// The cat flap and the away key in the program as users start it, on a private X server with
// openbox and a dock-type panel along the bottom.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"
#include "tests/service/ServiceSignIn.h"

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

// Whether the screen shows `rgb` somewhere inside the rectangle.
bool screenShows(xcb_connection_t* c, RootRect r, std::uint32_t rgb) {
    auto shot = Screenshot::grab(c);
    return shot && shot->countUnlike(r.x, r.y, r.x + r.width, r.y + r.height, rgb) < r.width * r.height;
}

struct FlapDesktop {
    pxtest::OverlayDesktop display{"1440x900x24"};
    OtherWindow panel;
    ChildProcess program;
    TempDir home{"px-flap-home"};
    xcb_connection_t* c = nullptr;

    FlapDesktop() {
        if (!display.ok() || !display.startWindowManager())
            return;
        // a dock-type panel along the bottom from x 440 to the right end
        panel = openOtherWindow(display.name(), {"--type", "dock", "--strut", "bottom:48", "--geometry",
                                                 "1000x48+440+852", "--color", "303030"});
        if (panel.id != 0)
            c = xcb_connect(display.name().c_str(), nullptr);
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
    void start() { program = startProgram(display.name(), home.path, {"PX_TEST_LEAVE_SPEED=4"}); }
    int petsShown() { return int(petWindows(c).size()); }
    // The flap is 72 x 75.
    std::vector<RootRect> flaps() { return overlaysOfSize(c, 72, 75); }
    std::string logText() const { return debugLogText(home.path); }
    void pressAwayKey() { display.xdotool("key --clearmodifiers ctrl+alt+super+k"); }
};

// A full-screen application over the flap hides it with the pets and their things; it shows again
// when the application goes.
TEST(CatFlapOnX11, AFullScreenApplicationHidesTheFlapUntilItGoes) {
    FlapDesktop d;
    ASSERT_NE(d.c, nullptr);
    d.household(3);
    d.start();
    // The flap first stands where the desktop's panel is not known yet and moves beside the panel
    // once it is: the place to look at is the one it settles at.
    RootRect flap{};
    ASSERT_TRUE(eventually(
        [&] {
            auto f = d.flaps();
            if (f.size() != 1)
                return false;
            flap = f.front();
            return flap.x + flap.width <= 440;
        },
        30))
        << "the flap did not settle beside the panel";

    const std::uint32_t video = 0x102030;
    auto app = openOtherWindow(d.display.name(), {"--geometry", "400x300+200+200", "--fullscreen", "--color",
                                                  "102030", "--title", "video"});
    ASSERT_NE(app.id, 0u);
    // nothing of ours shows over it: the screen has the video's colour where the flap stands and
    // wherever the pets were
    EXPECT_TRUE(eventually(
        [&] {
            auto shot = Screenshot::grab(d.c);
            return shot &&
                   shot->countUnlike(flap.x, flap.y, flap.x + flap.width, flap.y + flap.height, video) == 0 &&
                   shot->countUnlike(0, 0, 1440, 900, video) == 0;
        },
        20))
        << "the flap or something else of ours still shows over the full-screen window";
    d.display.keepScreenshot("flap-under-full-screen.png");

    app.process.stop();
    EXPECT_TRUE(eventually([&] { return screenShows(d.c, flap, 0x3E3631); }, 20))
        << "the flap did not come back";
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
    RootRect flap = d.flaps().front();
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
            return occurrences(text, "leave: ") == 3 && text.find(" AWAY") != std::string::npos;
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
    EXPECT_EQ(occurrences(d.logText(), "leave: "), 0);
    // ... nor comes while the household stays away: the program notes that every 2 s.
    ASSERT_TRUE(eventually([&] { return occurrences(d.logText(), " AWAY\n") >= 3; }, 30)) << d.logText();
    EXPECT_EQ(d.petsShown(), 0);
    EXPECT_EQ(occurrences(d.logText(), "leave: "), 0);
}

// The household is on the desktop when another device of the account adds a fourth cat: the
// program's next sync enables it in the settings, and it comes in through the flap.
TEST(CatFlapOnX11, AFourthCatEnabledWhileTheHouseholdIsOnTheDesktopComesInThroughTheFlap) {
    TempDir data("px-flap-service");
    ServiceProcess service(data.path / "service.sqlite");
    ASSERT_TRUE(service.running());
    auto token = signInOnService(service.base(), "katze@example.org", "mac"),
         phone = signInOnService(service.base(), "katze@example.org", "ios");
    ASSERT_FALSE(token.empty() || phone.empty());

    FlapDesktop d;
    ASSERT_NE(d.c, nullptr);
    d.household(3);
    auto defaults = nlohmann::json::parse(std::ifstream(defaultsFile(d.home.path)));
    defaults[px::APIClient::baseKey] = service.base();
    std::ofstream(defaultsFile(d.home.path)) << defaults.dump();
    d.program = startProgram(d.display.name(), d.home.path, {"PX_TEST_TOKEN=" + token});
    ASSERT_TRUE(eventually([&] { return d.petsShown() == 3; }, 30)) << programOutput(d.home.path);
    // the flap stands beside the panel, and the program's first sync is done
    RootRect flap{};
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
    std::vector<RootRect> pets;
    ASSERT_TRUE(eventually(
        [&] {
            pets = petWindows(d.c);
            return pets.size() == 4;
        },
        100))
        << programOutput(d.home.path);
    bool atFlap = std::any_of(pets.begin(), pets.end(), [&](const RootRect& p) {
        return std::abs(p.x + p.width / 2 - (flap.x + flap.width / 2)) < 80 && p.y + p.height >= 900 - 3;
    });
    std::string seen;
    for (auto& p : pets)
        seen += " " + std::to_string(p.x + p.width / 2) + "," + std::to_string(p.y + p.height);
    EXPECT_TRUE(atFlap) << "flap " << flap.x + flap.width / 2 << " pets" << seen;
}
