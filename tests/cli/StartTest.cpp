// Runs the built program as a user would and looks at what it prints and stores.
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

namespace fs = std::filesystem;

namespace {

struct Home {
    fs::path dir;
    Home() {
        char tmpl[] = "/tmp/px-home-XXXXXX";
        dir = ::mkdtemp(tmpl);
        fs::create_directories(dir / "config" / "Purrmanorix");
        fs::create_directories(dir / "runtime");
        fs::permissions(dir / "runtime", fs::perms::owner_all);
    }
    ~Home() { fs::remove_all(dir); }
    fs::path defaultsFile() const { return dir / "config" / "Purrmanorix" / "Purrmanorix.json"; }
};

// Starts the program offscreen, lets it run, ends it with `sig`; returns (exit status, stderr).
std::pair<int, std::string> runUntilSignal(const Home& home, int sig, std::vector<std::string> args = {}) {
    fs::path err = home.dir / "stderr.txt";
    // A previous run's output would pass for this one's start line.
    fs::remove(err);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_CONFIG_HOME", (home.dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home.dir / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home.dir / "runtime").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::freopen(err.c_str(), "w", stderr);
        std::string bin = std::string(PX_BIN_DIR) + "/purrmanorix";
        std::vector<char*> argv{bin.data()};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(bin.c_str(), argv.data());
        _exit(127);
    }
    auto readErr = [&] {
        std::ifstream in(err);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    // Signal only once the program says it runs: a loaded machine can take seconds to get there.
    int status = 0;
    bool exited = false;
    for (int i = 0; i < 600 && readErr().find("started with") == std::string::npos; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        ::usleep(50 * 1000);
    }
    if (!exited) {
        ::usleep(200 * 1000); // into the event loop
        ::kill(pid, sig);
        ::waitpid(pid, &status, 0);
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), readErr()};
}

} // namespace

TEST(Start, ReadsTheStoredSettingsAndEndsCleanlyOnSignals) {
    Home home;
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
    std::ofstream(home.defaultsFile())
        << nlohmann::json{{"Purrmanorix.settings.v1", {{"cats", cats}}}}.dump();

    for (int sig : {SIGTERM, SIGINT}) {
        auto [status, err] = runUntilSignal(home, sig);
        EXPECT_EQ(status, 0) << err;
        EXPECT_NE(err.find("started with 2 cats"), std::string::npos) << err;
    }
    // Nothing changed, so nothing was rewritten or moved aside.
    auto stored = nlohmann::json::parse(std::ifstream(home.defaultsFile()));
    EXPECT_EQ(stored["Purrmanorix.settings.v1"]["cats"].size(), 2u);
}

TEST(Start, ArgumentsThatAreNoSwitchStartTheApp) {
    Home home;
    auto [status, err] = runUntilSignal(home, SIGTERM, {"--Export-Sprites", "x"});
    EXPECT_EQ(status, 0) << err;
    EXPECT_NE(err.find("started with 0 cats"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists("x"));
}
