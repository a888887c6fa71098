// One user on two displays: two programs share the user's own account service. When the program
// that started it quits, the other starts one of its own over the same database and goes on
// syncing the account's pets.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "app/account/Account.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"
#include "tests/service/ServiceSignIn.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

using namespace px::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The names of the cats the program at `home` keeps in its settings.
std::vector<std::string> settingsCats(const fs::path& home) {
    std::vector<std::string> names;
    auto j = json::parse(std::ifstream(defaultsFile(home)), nullptr, false);
    if (!j.is_object())
        return names;
    auto settings = j.find("Purrmanorix.settings.v1");
    if (settings == j.end() || !settings->is_object() || !settings->contains("cats"))
        return names;
    for (const auto& c : (*settings)["cats"])
        if (c.is_object() && c.contains("name") && c["name"].is_string())
            names.push_back(c["name"].get<std::string>());
    return names;
}

bool has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST(OwnServiceOnX11, WhenTheProgramThatStartedTheServiceQuitsTheOtherDisplaysProgramStillSyncs) {
    // One user: one runtime folder and one data folder (the service's database); the two programs'
    // settings and logs are kept apart to tell them apart.
    TempDir user("px-one-user"), homeOne("px-display-one"), homeTwo("px-display-two");
    const auto runtime = user.path / "rt", data = user.path / "data";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const auto db = data / "Purrmanorix" / "service.sqlite";
    fs::create_directories(db.parent_path());
    const std::string email = px::AccountSession::testEmail;

    // The account with one cat, as another device made it; a token for each program.
    std::string tokenOne, tokenTwo, web;
    {
        ServiceProcess service(db);
        ASSERT_TRUE(service.running());
        tokenOne = signInOnService(service.base(), email, "mac", "Eins");
        tokenTwo = signInOnService(service.base(), email, "mac", "Zwei");
        web = signInOnService(service.base(), email, "web");
        ASSERT_FALSE(tokenOne.empty() || tokenTwo.empty() || web.empty());
        json nelo{
            {"id", "nelo"}, {"species", "katze"}, {"updatedAt", 1}, {"profile", catProfile("nelo", "Nelo")}};
        ASSERT_TRUE(px::APIClient(service.base(), web).call("PUT", "sync/pets", {}, json{{"pets", {nelo}}}));
    }

    pxtest::OverlayDesktop one, two;
    ASSERT_TRUE(one.ok() && two.ok() && one.startWindowManager() && two.startWindowManager())
        << "Xvfb or openbox did not start";
    for (const auto* home : {&homeOne, &homeTwo}) {
        writeHousehold(home->path, json::array());
        // The program's own service, not the tests' address where nothing answers.
        auto j = json::parse(std::ifstream(defaultsFile(home->path)));
        j.erase(px::APIClient::baseKey);
        std::ofstream(defaultsFile(home->path)) << j.dump();
    }
    const std::vector<std::string> shared{"XDG_RUNTIME_DIR=" + runtime.string(),
                                          "XDG_DATA_HOME=" + data.string()};
    auto envWith = [&](const std::string& token) {
        auto env = shared;
        env.push_back("PX_TEST_TOKEN=" + token);
        return env;
    };
    auto first = startProgram(one.name(), homeOne.path, envWith(tokenOne));
    ASSERT_TRUE(
        eventually([&] { return programOutput(homeOne.path).contains("account service: started"); }, 60))
        << programOutput(homeOne.path);
    auto second = startProgram(two.name(), homeTwo.path, envWith(tokenTwo));
    ASSERT_TRUE(eventually([&] { return has(settingsCats(homeTwo.path), "Nelo"); }, 60))
        << programOutput(homeTwo.path);
    EXPECT_TRUE(programOutput(homeTwo.path).contains("account service: using the one that runs"))
        << programOutput(homeTwo.path);

    // The first program quits, and stops the service it started.
    first.stop();
    ASSERT_TRUE(
        eventually([&] { return programOutput(homeTwo.path).contains("account service: started"); }, 60))
        << programOutput(homeTwo.path);

    // Renamed elsewhere: the second program still syncs it (within its minute's round).
    px::APIClient::Config config;
    config.defaultBase = px::Account::localServiceBase;
    config.localSocket = (runtime / "purrmanorix" / "service.sock").string();
    // The web device's token, as a test token on this machine.
    config.environment = [web](const char* name) -> std::optional<std::string> {
        return std::string_view(name) == "PX_TEST_TOKEN" ? std::optional(web) : std::nullopt;
    };
    px::APIClient overSocket(config);
    json renamed{{"id", "nelo"},
                 {"species", "katze"},
                 {"updatedAt", 2},
                 {"profile", catProfile("nelo", "Nelo die Zweite")}};
    auto pushed = overSocket.call("PUT", "sync/pets", {}, json{{"pets", json::array({renamed})}});
    ASSERT_TRUE(pushed) << pushed.error().message;
    EXPECT_TRUE(eventually([&] { return has(settingsCats(homeTwo.path), "Nelo die Zweite"); }, 120))
        << programOutput(homeTwo.path);
    second.stop();
}
