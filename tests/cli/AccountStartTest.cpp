// The program restores the account at start against a real px-service.
#include "kit/api/APIClient.h"
#include "tests/cli/Program.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Sets environment variables for the programs a test starts, and restores them after.
struct Env {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    ~Env() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
};

std::string signIn(const std::string& base) {
    px::APIClient client(base, std::nullopt);
    auto started =
        client.call("POST", "auth/start", {}, nlohmann::json{{"email", "katze@example.org"}}, false);
    if (!started)
        return {};
    auto code = nlohmann::json::parse(*started).value("devCode", "");
    auto verified = client.call(
        "POST", "auth/verify", {},
        nlohmann::json{{"email", "katze@example.org"}, {"code", code}, {"client", "test"}}, false);
    return verified ? nlohmann::json::parse(*verified).value("token", "") : std::string();
}

} // namespace

TEST(AccountStart, SignedInWithTheServicesTokenAndSignedOutWithoutKeychain) {
    px::test::TempDir home("px-home");
    px::test::ServiceProcess service(home.path / "service.sqlite");
    ASSERT_TRUE(service.running());
    auto token = signIn(service.base());
    ASSERT_FALSE(token.empty());
    fs::create_directories(home.path / ".config" / "Purrmanorix");
    std::ofstream(home.path / ".config" / "Purrmanorix" / "Purrmanorix.json")
        << nlohmann::json{{"PurrmanorixAPIBase", service.base()}}.dump();

    Env env;
    // No secret service on this bus: the keychain cannot be read.
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path / "no-bus").string());
    {
        px::test::Program p(home.path, {});
        EXPECT_TRUE(p.waitForErr("account: signed out at start")) << p.err();
        EXPECT_NE(p.err().find("account: the keychain cannot be read"), std::string::npos);
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait(), 0);
    }
    env.set("PX_TEST_TOKEN", token);
    {
        px::test::Program p(home.path, {});
        EXPECT_TRUE(p.waitForErr("account: signed in at start")) << p.err();
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait(), 0);
        // The token never reaches a log or the defaults.
        EXPECT_EQ(p.err().find(token), std::string::npos);
    }
    std::ifstream in(home.path / ".config" / "Purrmanorix" / "Purrmanorix.json");
    std::string stored((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(stored.find(token), std::string::npos);
}
