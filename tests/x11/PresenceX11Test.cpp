// Two computers of one account, each the program as users start it on a desktop of its own, both
// talking to one px-service: a pet called over to the second leaves the first through the flap
// and comes in on the second.
#include "ProgramDesktop.h"
#include "TestDisplay.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"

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

// A session of the account "zwei@example.org" on the service: one more device of it.
std::string signIn(const std::string& base, const std::string& device) {
    px::APIClient api(base, std::nullopt);
    auto started = api.call("POST", "auth/start", {}, json{{"email", "zwei@example.org"}}, false);
    if (!started)
        return {};
    auto code = json::parse(*started).value("devCode", "");
    auto verified = api.call(
        "POST", "auth/verify", {},
        json{{"email", "zwei@example.org"}, {"code", code}, {"client", "mac"}, {"device", device}}, false);
    return verified ? json::parse(*verified).value("token", "") : std::string();
}

struct Computer {
    XvfbServer server;
    ChildProcess wm, program;
    TempDir home;
    std::string token;

    explicit Computer(const char* name) : home(name) { startWindowManager(wm, server.display()); }
    ~Computer() { program.stop(); }

    // Signed in to the service as its own device, with these cats in its settings.
    void household(const std::string& base, const json& cats) {
        writeHousehold(home.path, cats);
        auto j = json::parse(std::ifstream(defaultsFile(home.path)));
        j[px::APIClient::baseKey] = base;
        std::ofstream(defaultsFile(home.path)) << j.dump();
    }
    void start() {
        program =
            startProgram(server.display(), home.path, {"PX_TEST_TOKEN=" + token, "PX_TEST_LEAVE_SPEED=4"});
    }
    std::string log() const {
        std::ifstream in(debugLogFile(home.path));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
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
    // The pets on the desktop: mapped override-redirect windows of a pet's size (96 x 132 at the
    // default scale).
    int petsShown() const {
        xcb_connection_t* c = xcb_connect(server.display().c_str(), nullptr);
        int n = 0;
        if (!xcb_connection_has_error(c)) {
            xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
                xcb_window_t* kids = xcb_query_tree_children(tree);
                for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                    auto* a =
                        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
                    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
                    n += a && g && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE &&
                         g->width == 96 && g->height == 132;
                    std::free(a);
                    std::free(g);
                }
                std::free(tree);
            }
        }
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
    first.token = signIn(service.base(), "Büro");
    second.token = signIn(service.base(), "Küche");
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
