// Two computers of one account, each the program as users start it on a desktop of its own, both
// talking to one px-service: a pet called over to the second leaves the first through the flap
// and comes in on the second.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"
#include "tests/service/ServiceSignIn.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace px::test;
using nlohmann::json;

namespace {

struct Computer {
    pxtest::OverlayDesktop display{"1440x900x24"};
    ChildProcess program;
    TempDir home;
    std::string token;

    explicit Computer(const char* name) : home(name) {}
    ~Computer() { program.stop(); }
    bool ready() { return display.ok() && display.startWindowManager(); }

    // Signed in to the service as its own device, with these cats in its settings.
    void household(const std::string& base, const json& cats) {
        writeHousehold(home.path, cats);
        auto j = json::parse(std::ifstream(defaultsFile(home.path)));
        j[px::APIClient::baseKey] = base;
        std::ofstream(defaultsFile(home.path)) << j.dump();
    }
    void start() {
        program =
            startProgram(display.name(), home.path, {"PX_TEST_TOKEN=" + token, "PX_TEST_LEAVE_SPEED=4"});
    }
    std::string log() const { return debugLogText(home.path); }
    bool logs(const std::string& what) const { return log().find(what) != std::string::npos; }
    // The log's event lines, for a failure's message.
    std::string events() const {
        std::istringstream in(log());
        std::string out, line;
        while (std::getline(in, line))
            if (line.starts_with("EVENT "))
                out += line + "\n";
        return out;
    }
    int petsShown() const {
        xcb_connection_t* c = xcb_connect(display.name().c_str(), nullptr);
        const int n = xcb_connection_has_error(c) ? 0 : int(petWindows(c).size());
        xcb_disconnect(c);
        return n;
    }
};

} // namespace

TEST(PresenceOnX11, APetCalledOverLeavesTheFirstDesktopThroughTheFlapAndComesInOnTheSecond) {
    TempDir data("px-presence-service");
    ServiceProcess service(data.path / "service.sqlite");
    ASSERT_TRUE(service.running());

    Computer first("px-presence-first"), second("px-presence-second");
    ASSERT_TRUE(first.ready() && second.ready()) << "Xvfb or openbox did not start";
    first.token = signInOnService(service.base(), "zwei@example.org", "mac", "Büro");
    second.token = signInOnService(service.base(), "zwei@example.org", "mac", "Küche");
    ASSERT_FALSE(first.token.empty() || second.token.empty());

    // Nelo and Trixa came to the account from the first computer: that is where they live.
    const json cats =
        json::array({catProfile("nelo", "Nelo"), catProfile("trixa", "Trixa", "tabby", "#B98A5A")});
    px::APIClient firstApi(service.base(), first.token);
    json pets = json::array();
    for (const auto& c : cats)
        pets.push_back({{"id", c["id"]}, {"species", "katze"}, {"updatedAt", 1}, {"profile", c}});
    ASSERT_TRUE(firstApi.call("PUT", "sync/pets", {}, json{{"pets", pets}}));

    first.household(service.base(), cats);
    second.household(service.base(), json::array());
    // The first computer is in use before the second appears, or its pets would follow the user.
    first.start();
    ASSERT_TRUE(eventually([&] { return first.petsShown() == 2; }, 60)) << programOutput(first.home.path);
    second.start();
    // The second computer learns the account's pets from the sync; neither is there.
    ASSERT_TRUE(eventually([&] { return second.logs("home: here \n"); }, 60)) << second.events();
    EXPECT_EQ(second.petsShown(), 0);

    // Called from the second computer.
    px::APIClient secondApi(service.base(), second.token);
    ASSERT_TRUE(secondApi.call("POST", "home/call", {{"leave", "1"}}, json{{"pets", {"nelo"}}}));

    // Nelo walks out through the first desktop's flap, which reports her gone ...
    ASSERT_TRUE(eventually([&] { return first.logs("home: left nelo"); }, 60)) << first.events();
    EXPECT_TRUE(first.logs("leave: Nelo through the flap")) << first.events();
    EXPECT_FALSE(first.logs("not on the desktop"));
    EXPECT_TRUE(eventually([&] { return first.petsShown() == 1; }, 10));
    // ... and comes in on the second.
    ASSERT_TRUE(eventually([&] { return second.logs("home: here nelo") && second.petsShown() == 1; }, 60))
        << second.events();
    EXPECT_EQ(first.petsShown(), 1) << first.events();
}
