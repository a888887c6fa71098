// The program as a user starts it, without scripts/run: it brings its own account service, one
// per user, and its command line answers help and version without starting anything.
#include "platform/linux/LocalService.h"
#include "tests/cli/Program.h"
#include "tests/common/PrivateSession.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <regex>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

fs::path serviceSocket(const fs::path& dir) {
    return dir / ".runtime" / "purrmanorix" / "service.sock";
}

// Variables for a program run: no session bus, or the given one.
std::function<void()> environment(std::vector<std::pair<std::string, std::string>> vars) {
    return [vars] {
        for (auto& [name, value] : vars)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::unsetenv("PX_TEST_TOKEN");
    };
}

} // namespace

TEST(OwnService, HelpAndVersionAnswerWithoutTouchingTheRunningProgram) {
    px::test::TempDir dir("px-own");
    auto noBus = environment({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir.path / "no-bus").string()}});
    px::test::Program running(dir.path, {}, "running", std::nullopt, noBus);
    ASSERT_TRUE(running.waitForErr("event loop running")) << running.err();

    for (const char* option : {"--help", "-h"}) {
        px::test::Program p(dir.path, {option}, "help", std::nullopt, noBus);
        EXPECT_EQ(p.wait(), 0) << option;
        EXPECT_NE(p.out().find("Aufruf: purrmanorix"), std::string::npos) << p.out();
        EXPECT_NE(p.out().find("--version"), std::string::npos);
    }
    for (const char* option : {"--version", "-V"}) {
        px::test::Program p(dir.path, {option}, "version", std::nullopt, noBus);
        EXPECT_EQ(p.wait(), 0) << option;
        // The project's version, and the commit when built from a checkout.
        static const std::regex line("Purrmanorix [0-9]+\\.[0-9]+\\.[0-9]+( \\(Commit [0-9a-f]{12}\\))?\n");
        EXPECT_TRUE(std::regex_match(p.out(), line)) << p.out();
    }
    // The program takes no words of its own: one is refused like an unknown option.
    for (const char* word : {"foo", "sprites"}) {
        px::test::Program stray(dir.path, {word}, "stray", std::nullopt, noBus);
        EXPECT_EQ(stray.wait(), 2) << word;
        EXPECT_NE(stray.err().find(std::string("unerwartetes Argument „") + word + "“"), std::string::npos)
            << stray.err();
        EXPECT_NE(stray.err().find("Aufruf: purrmanorix"), std::string::npos);
        EXPECT_EQ(stray.out(), "");
    }
    px::test::Program unknown(dir.path, {"--frobnicate"}, "unknown", std::nullopt, noBus);
    EXPECT_EQ(unknown.wait(), 2);
    EXPECT_NE(unknown.err().find("unbekannte Option „--frobnicate“"), std::string::npos) << unknown.err();
    EXPECT_NE(unknown.err().find("Aufruf: purrmanorix"), std::string::npos);
    EXPECT_EQ(unknown.out(), "");

    // None of them reached the running program.
    running.signal(SIGTERM);
    EXPECT_EQ(running.wait(), 0);
    EXPECT_EQ(running.err().find("reopened by a second start"), std::string::npos) << running.err();
}

// Two users of one machine, each with a home and a runtime folder of their own: two services, two
// databases; each ends with its program.
TEST(OwnService, EachUserGetsAServiceAndADatabaseOfTheirOwn) {
    px::test::TempDir one("px-own"), two("px-own");
    std::vector<std::unique_ptr<px::test::Program>> programs;
    for (auto* d : {&one, &two})
        programs.push_back(std::make_unique<px::test::Program>(
            d->path, std::vector<std::string>{}, "", std::nullopt,
            environment({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (d->path / "no-bus").string()}})));
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& d = i == 0 ? one : two;
        auto& p = *programs[i];
        ASSERT_TRUE(p.waitForErr("account: signed out at start")) << p.err();
        EXPECT_NE(p.err().find("account service: started " + std::string(PX_BIN_DIR) + "/px-service on " +
                               serviceSocket(d.path).string()),
                  std::string::npos)
            << p.err();
        EXPECT_TRUE(px::LocalService::answers(serviceSocket(d.path)));
        struct stat st {};
        ASSERT_EQ(::stat((d.path / ".data" / "Purrmanorix" / "service.sqlite").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        programs[i]->signal(SIGTERM);
        EXPECT_EQ(programs[i]->wait(), 0);
        // The service this program started ended with it.
        EXPECT_FALSE(px::LocalService::answers(serviceSocket((i == 0 ? one : two).path)));
    }
}

TEST(OwnService, AServiceThatCannotStartIsLoggedWithItsPathAndReason) {
    px::test::TempDir dir("px-own");
    // Where the service's socket folder belongs there is a file: the service cannot listen.
    fs::create_directories(dir.path / ".runtime");
    fs::permissions(dir.path / ".runtime", fs::perms::owner_all);
    std::ofstream(dir.path / ".runtime" / "purrmanorix") << "";
    px::test::Program p(
        dir.path, {}, "", std::nullopt,
        environment({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir.path / "no-bus").string()}}));
    ASSERT_TRUE(p.waitForErr("account: signed out at start")) << p.err();
    EXPECT_NE(p.err().find("account service: cannot start " + std::string(PX_BIN_DIR) +
                           "/px-service: it ended with status 1"),
              std::string::npos)
        << p.err();
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(), 0);
}

// Started directly, with a fresh home and no service anywhere, the program walks its onboarding
// against the service it started itself; the next start starts it again over the same database,
// and the account is still signed in there.
TEST(OwnService, TheOnboardingRunsAgainstTheServiceTheProgramStartedItself) {
    px::test::TempDir dir("px-own");
    px::test::PrivateSession session(dir.path / "session", true);
    ASSERT_FALSE(session.address().empty()) << "no private session bus";
    const auto log = dir.path / "debug.log";
    auto env = environment({{"DBUS_SESSION_BUS_ADDRESS", session.address()},
                            {"PX_DEBUG_LOG", log.string()},
                            {"PX_TEST_ONBOARDING_AUTO", "1"},
                            {"PX_TEST_EMAIL", "selbst@example.org"},
                            {"PX_TEST_HOUSEHOLD", "cats"},
                            {"PX_TEST_PETS", "mimi"}});
    {
        px::test::Program p(dir.path, {}, "first", std::nullopt, env);
        ASSERT_TRUE(px::test::eventually(
            [&] { return px::test::readFile(log).find("EVENT onboarding auto: done") != std::string::npos; },
            px::test::patience))
            << px::test::readFile(log) << p.err();
        EXPECT_NE(p.err().find("account service: started"), std::string::npos) << p.err();
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait(), 0);
    }
    EXPECT_FALSE(px::LocalService::answers(serviceSocket(dir.path)));
    px::test::Program again(dir.path, {}, "again", std::nullopt,
                            environment({{"DBUS_SESSION_BUS_ADDRESS", session.address()}}));
    ASSERT_TRUE(again.waitForErr("account: signed in at start")) << again.err();
    EXPECT_NE(again.err().find("account service: started"), std::string::npos) << again.err();
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(), 0);
}

// The service the program started is killed: the program reaps it, says so and starts it again
// within seconds. Ctrl-C in the program's terminal reaches the program alone, which stops the
// service itself when it has said goodbye.
TEST(OwnService, AKilledServiceIsStartedAgainAndCtrlCStopsItInOrder) {
    px::test::TempDir dir("px-own");
    auto env = environment({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir.path / "no-bus").string()}});
    // A job of its own, as a shell runs a command in a terminal.
    px::test::Program p(dir.path, {}, "", std::nullopt, [env] {
        ::setpgid(0, 0);
        env();
    });
    ASSERT_TRUE(p.waitForErr("account service: started")) << p.err();
    const auto socket = serviceSocket(dir.path);
    const pid_t first = px::LocalService::listenerPid(socket);
    ASSERT_GT(first, 0);

    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(p.waitForErr("went away: it ended on signal 9; starting it again")) << p.err();
    ASSERT_TRUE(px::test::eventually(
        [&] {
            pid_t now = px::LocalService::listenerPid(socket);
            return now > 0 && now != first;
        },
        30))
        << p.err();
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(first))) << "the killed service is left a zombie";
    EXPECT_TRUE(px::test::eventually(
        [&] { return px::test::occurrences(p.err(), "account service: started") == 2; }, 30))
        << p.err();

    p.signalGroup(SIGINT);
    EXPECT_EQ(p.wait(), 0);
    EXPECT_NE(p.err().find("account service: stopped"), std::string::npos) << p.err();
    EXPECT_EQ(px::test::occurrences(p.err(), "went away"), 1u) << p.err();
    EXPECT_FALSE(px::LocalService::answers(socket));
}
