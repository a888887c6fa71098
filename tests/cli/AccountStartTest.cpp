// The program restores the account at start against a real px-service.
#include "kit/api/APIClient.h"
#include "tests/cli/Program.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Sets environment variables for the programs a test starts, and restores them after.
struct Env {
    // Old values in the order they were replaced; nullopt marks a variable that did not exist,
    // which the destructor unsets instead of leaving empty.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        // The old value is copied before setenv runs, since getenv's pointer may not outlive the
        // change.
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    // Goes backwards so that for a name set twice the oldest value is written last.
    ~Env() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
};

// Signs in with two calls: auth/start answers with the code itself in devCode, which auth/verify
// exchanges for a token. A failed call or a missing token gives an empty string. The email is the
// same each time, so two sign-ins give two tokens for one account.
std::string signIn(const std::string& base, const std::string& clientName = "test") {
    px::APIClient client(base, std::nullopt);
    auto started =
        client.call("POST", "auth/start", {}, nlohmann::json{{"email", "katze@example.org"}}, false);
    if (!started)
        return {};
    auto code = nlohmann::json::parse(*started).value("devCode", "");
    auto verified = client.call(
        "POST", "auth/verify", {},
        nlohmann::json{{"email", "katze@example.org"}, {"code", code}, {"client", clientName}}, false);
    return verified ? nlohmann::json::parse(*verified).value("token", "") : std::string();
}

} // namespace

TEST(AccountStart, SignedInWithTheServicesTokenAndSignedOutWithoutKeychain) {
    // home is declared first and so destroyed last, after the service whose database lies in it.
    px::test::TempDir home("px-home");
    px::test::ServiceProcess service(home.path / "service.sqlite");
    ASSERT_TRUE(service.running());
    auto token = signIn(service.base());
    ASSERT_FALSE(token.empty());
    fs::create_directories(home.path / ".config" / "Purrmanorix");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program starts.
    std::ofstream(home.path / ".config" / "Purrmanorix" / "Purrmanorix.json")
        << nlohmann::json{{"PurrmanorixAPIBase", service.base()}}.dump();

    Env env;
    // No secret service on this bus: the keychain cannot be read.
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path / "no-bus").string());
    {
        // The test has not set PX_TEST_TOKEN yet, so this run depends on the keychain, which the
        // missing bus makes unreadable.
        px::test::Program p(home.path, {});
        EXPECT_TRUE(p.waitForErr("account: signed out at start")) << p.err();
        // Looked for without waiting, so this line has to be out before the signed-out line.
        EXPECT_NE(p.err().find("account: the keychain cannot be read"), std::string::npos);
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait(), 0);
    }
    env.set("PX_TEST_TOKEN", token);
    {
        px::test::Program p(home.path, {});
        EXPECT_TRUE(p.waitForErr("account: signed in at start")) << p.err();
        p.signal(SIGTERM);
        // Waiting for the end first means the whole error output is searched for the token.
        EXPECT_EQ(p.wait(), 0);
        // The token never reaches a log or the defaults.
        EXPECT_EQ(p.err().find(token), std::string::npos);
    }
    std::ifstream in(home.path / ".config" / "Purrmanorix" / "Purrmanorix.json");
    std::string stored((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(stored.find(token), std::string::npos);
}

// The running program takes part in the account's sync: at start it sends its pets and takes in a
// pet another device added; an edit on that device reaches the program with its next run.
TEST(AccountStart, TheProgramSyncsItsPetsWithTheService) {
    px::test::TempDir home("px-home");
    px::test::ServiceProcess service(home.path / "service.sqlite");
    ASSERT_TRUE(service.running());
    auto programToken = signIn(service.base());
    // A second sign-in to the same account, as another device; its token reads and changes the
    // pets from outside the program.
    auto phone = signIn(service.base(), "ios");
    ASSERT_FALSE(programToken.empty());
    ASSERT_FALSE(phone.empty());
    px::APIClient other(service.base(), phone);
    nlohmann::json fremd = {{"id", "cat-fremd"},
                            {"species", "katze"},
                            {"updatedAt", 1},
                            {"profile",
                             {{"id", "cat-fremd"},
                              {"name", "Fremd"},
                              {"enabled", true},
                              {"appearance",
                               {{"pattern", "tabby"},
                                {"base", "#B98A5A"},
                                {"secondary", "#EAD8BE"},
                                {"accent", "#6E4A2E"},
                                {"eyes", "#8BBF4A"},
                                {"nose", "#D98A8A"}}},
                              {"personality",
                               {{"activity", 0.5},
                                {"sleepiness", 0.5},
                                {"curiosity", 0.5},
                                {"shyness", 0.4},
                                {"sociability", 0.5}}}}}};
    // The inner braces hold one object rather than a key and a value, so they become an array with
    // one pet. It is stored before the program starts, so the sync at start has something to
    // fetch.
    ASSERT_TRUE(other.call("PUT", "sync/pets", {}, nlohmann::json{{"pets", {fremd}}}));

    fs::create_directories(home.path / ".config" / "Purrmanorix");
    const auto config = home.path / ".config" / "Purrmanorix" / "Purrmanorix.json";
    // This computer keeps one cat of its own.
    auto own = fremd["profile"];
    own["id"] = "cat-eigene";
    own["name"] = "Eigene";
    std::ofstream(config) << nlohmann::json{
        {"PurrmanorixAPIBase", service.base()},
        {"Purrmanorix.settings.v1",
         {{"cats", {own}}}}}.dump();
    Env env;
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path / "no-bus").string());
    env.set("PX_TEST_TOKEN", programToken);

    // Asks the service as the other device. A failed call gives an empty list, so the polling
    // below simply tries again. Sorting makes the comparison independent of the order in the
    // answer.
    auto petNames = [&] {
        std::vector<std::string> names;
        auto answer = other.call("GET", "sync/pets");
        auto pets = nlohmann::json::parse(answer ? *answer : "{}");
        if (pets.contains("pets"))
            for (const auto& p : pets["pets"])
                if (!p["deleted"].get<bool>())
                    names.push_back(p["name"].get<std::string>());
        std::sort(names.begin(), names.end());
        return names;
    };
    auto programHas = [&](const std::string& name) {
        // The program may be rewriting the file meanwhile. With exceptions off, half-written JSON
        // gives a discarded value, which is no object, so the check answers false and is repeated.
        auto j = nlohmann::json::parse(px::test::readFile(config), nullptr, false);
        if (!j.is_object() || !j.contains("Purrmanorix.settings.v1"))
            return false;
        auto cats = j["Purrmanorix.settings.v1"].value("cats", nlohmann::json::array());
        for (const auto& c : cats)
            if (c.value("name", "") == name)
                return true;
        return false;
    };
    auto eventually = [](const std::function<bool()>& check) {
        return px::test::eventually(check, px::test::patience);
    };
    px::test::Program p(home.path, {});
    ASSERT_TRUE(p.waitForErr("account: signed in at start")) << p.err();
    // The program's own cat reaches the service, and the other device's cat the program.
    EXPECT_TRUE(eventually([&] {
        // Both names must be there: the program adds its cat without pushing out the one already
        // stored.
        return petNames() == std::vector<std::string>{"Eigene", "Fremd"};
    })) << ::testing::PrintToString(petNames());
    // Reads the settings file while the program still runs, so the fetched pet must be saved
    // before the exit, not during it.
    EXPECT_TRUE(eventually([&] { return programHas("Fremd"); })) << px::test::readFile(config) << p.err();
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(), 0);
    // The token never reaches a log or the defaults.
    EXPECT_EQ(p.err().find(programToken), std::string::npos);
    // Read after the program has ended, so anything it saves on the way out is covered too.
    EXPECT_EQ(px::test::readFile(config).find(programToken), std::string::npos);
}
