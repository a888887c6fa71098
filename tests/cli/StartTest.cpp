// Runs the built program as a user would and looks at what it prints and stores.
#include "tests/cli/Program.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

using px::test::Program;

namespace {

fs::path defaultsFile(const fs::path& home) {
    return home / ".config" / "Purrmanorix" / "Purrmanorix.json";
}

// Starts the program, waits until it says it runs, ends it with `sig`; returns (exit status, stderr).
std::pair<int, std::string> runUntilSignal(const fs::path& home, int sig,
                                           std::vector<std::string> args = {}) {
    Program p(home, std::move(args));
    // Signal only once the program's event loop runs: a loaded machine can take seconds to get there.
    if (p.waitForErr("started with") && p.waitForErr("event loop running"))
        p.signal(sig);
    int status = p.wait();
    return {status, p.err()};
}

} // namespace

TEST(Start, ReadsTheStoredSettingsAndEndsCleanlyOnSignals) {
    px::test::TempDir home("px-home");
    fs::create_directories(defaultsFile(home.path).parent_path());
    nlohmann::json cats = nlohmann::json::array();
    for (auto id : {"a1", "b2"})
        cats.push_back({{"id", id},
                        {"name", id},
                        {"enabled", true},
                        {"appearance",
                         {{"pattern", "solid"},
                          {"base", "#000000"},
                          {"secondary", "#FFFFFF"},
                          {"accent", "#111111"},
                          {"eyes", "#00FF00"},
                          {"nose", "#FF0000"}}},
                        {"personality",
                         {{"activity", 1},
                          {"sleepiness", 0},
                          {"curiosity", 0.5},
                          {"shyness", 0.5},
                          {"sociability", 0.5}}}});
    const nlohmann::json settings{{"cats", cats}};
    std::ofstream(defaultsFile(home.path)) << nlohmann::json{{"Purrmanorix.settings.v1", settings}}.dump();

    for (int sig : {SIGTERM, SIGINT}) {
        auto [status, err] = runUntilSignal(home.path, sig);
        EXPECT_EQ(status, 0) << err;
        EXPECT_NE(err.find("started with 2 cats"), std::string::npos) << err;
    }
    // The settings did not change, so they were not rewritten: every value stays as it was
    // written (the file itself gains the pets' needs and other keys of the program's own). And
    // nothing was moved aside.
    auto stored = nlohmann::json::parse(std::ifstream(defaultsFile(home.path)), nullptr, false);
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["Purrmanorix.settings.v1"], settings);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(defaultsFile(home.path).parent_path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Purrmanorix.json"});
}

// An option that is none of the switches (their case counts) and a word that is no option are
// refused with the usage; "--" alone ends the options and the program starts.
TEST(Start, AnOptionThatIsNoSwitchOrAStrayWordShowsTheUsageAndTheEndOfOptionsStartsTheApp) {
    px::test::TempDir home("px-home");
    fs::create_directories(defaultsFile(home.path).parent_path());
    Program refused(home.path, {"--Export-Sprites", "x"}, "refused");
    EXPECT_EQ(refused.wait(), 2);
    EXPECT_NE(refused.err().find("unbekannte Option „--Export-Sprites“"), std::string::npos) << refused.err();
    EXPECT_EQ(refused.err().find("started with"), std::string::npos) << refused.err();

    Program stray(home.path, {"x"}, "stray");
    EXPECT_EQ(stray.wait(), 2);
    EXPECT_NE(stray.err().find("unerwartetes Argument „x“"), std::string::npos) << stray.err();
    EXPECT_NE(stray.err().find("Aufruf: purrmanorix"), std::string::npos) << stray.err();
    EXPECT_EQ(stray.err().find("started with"), std::string::npos) << stray.err();
    EXPECT_FALSE(fs::exists(home.path / "x"));

    auto [status, err] = runUntilSignal(home.path, SIGTERM, {"--"});
    EXPECT_EQ(status, 0) << err;
    EXPECT_NE(err.find("started with 0 cats"), std::string::npos) << err;
}

TEST(Start, WithoutADisplayItSaysSoAndEndsWithStatusOne) {
    px::test::TempDir home("px-home");
    const std::vector<std::pair<std::string, std::string>> runs{
        {"", "Purrmanorix braucht einen X11-Desktop, aber DISPLAY ist nicht gesetzt.\n"},
        {":59999", "Purrmanorix braucht einen X11-Desktop, aber die Anzeige „:59999“ antwortet nicht.\n"},
    };
    for (const auto& [display, said] : runs) {
        Program p(home.path, {}, "", display);
        // A program that goes on without a desktop is ended when the test ends.
        ASSERT_TRUE(p.waitForErr(said)) << p.err();
        EXPECT_EQ(p.wait(), 1) << p.err();
        EXPECT_EQ(p.err(), said);
        EXPECT_EQ(p.out(), "");
    }
}
