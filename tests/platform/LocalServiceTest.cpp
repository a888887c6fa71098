// The user's own account service: found beside the program or on PATH, started when nothing
// answers on the user's socket, left alone when something does, stopped only by the program that
// started it, and kept running: a service that ends is started again, by whichever program of the
// user is still there.
#include "platform/linux/LocalService.h"
#include "tests/common/TempDir.h"
#include "tests/x11/TestDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <unistd.h>

namespace fs = std::filesystem;
using px::LocalService;
using Phase = px::OwnServiceStatus::Phase;
using px::test::eventually;

namespace {

void writeProgram(const fs::path& p, const std::string& script) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << script;
    fs::permissions(p, fs::perms::owner_all);
}

constexpr std::chrono::milliseconds patience{60'000};

const fs::path realProgram = fs::path(PX_BIN_DIR) / "px-service";

// A runtime folder of the test's own, as the user's is.
struct ServiceFolder {
    px::test::TempDir dir{"px-local"};
    fs::path socket, db;
    ServiceFolder() {
        fs::create_directories(dir.path / "rt");
        fs::permissions(dir.path / "rt", fs::perms::owner_all);
        socket = dir.path / "rt" / "purrmanorix" / "service.sock";
        db = dir.path / "data" / "Purrmanorix" / "service.sqlite";
    }
};

} // namespace

TEST(LocalService, TheProgramIsFoundBesideTheExecutableFirstThenOnThePath) {
    px::test::TempDir dir("px-local");
    const auto beside = dir.path / "bin", onPath = dir.path / "path", other = dir.path / "other";
    writeProgram(onPath / "px-service", "#!/bin/sh\n");
    // Not executable: passed over.
    fs::create_directories(other);
    std::ofstream(other / "px-service") << "#!/bin/sh\n";
    fs::permissions(other / "px-service", fs::perms::owner_read | fs::perms::owner_write);
    const std::string path = ":relative:" + other.string() + ":" + onPath.string();

    EXPECT_EQ(LocalService::findProgram(beside, path), onPath / "px-service");
    writeProgram(beside / "px-service", "#!/bin/sh\n");
    EXPECT_EQ(LocalService::findProgram(beside, path), beside / "px-service");
    EXPECT_EQ(LocalService::findProgram(dir.path / "none", ":relative:" + other.string()), std::nullopt);
}

TEST(LocalService, StartsOneServiceAndLeavesAServiceItDidNotStartAlone) {
    ServiceFolder f;
    LocalService first(f.socket, f.db);
    EXPECT_FALSE(LocalService::answers(f.socket));
    first.ensure(realProgram);
    ASSERT_TRUE(first.await(patience));
    EXPECT_TRUE(first.startedHere());
    EXPECT_TRUE(LocalService::answers(f.socket));
    EXPECT_TRUE(fs::exists(f.db));
    {
        // Another start finds it answering: uses it, and never stops it.
        LocalService second(f.socket, f.db);
        second.ensure(realProgram);
        EXPECT_TRUE(second.await(patience));
        EXPECT_FALSE(second.startedHere());
        second.stop();
    }
    EXPECT_TRUE(LocalService::answers(f.socket));
    first.stop();
    EXPECT_FALSE(LocalService::answers(f.socket));
}

// "At once": the wait ends because the service ended, not at its limit. The limit is far beyond
// the test's own time limit, so a wait for it would fail the test, and the reason logged is the
// service's end, not the limit.
TEST(LocalService, AServiceThatCannotStartIsReportedAtOnce) {
    px::test::TempDir dir("px-local");
    const auto socket = dir.path / "rt" / "service.sock";
    constexpr std::chrono::milliseconds never = std::chrono::hours(24);
    // Ends before it listens.
    writeProgram(dir.path / "bin" / "px-service", "#!/bin/sh\necho 'px-service: broken' >&2\nexit 3\n");
    LocalService broken(socket, dir.path / "service.sqlite");
    broken.ensure(dir.path / "bin" / "px-service");
    // Asked with a limit of a day, the answer comes when the service has ended, long before.
    auto answer = std::async(std::launch::async, [&] { return broken.await(never); });
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(answer.get());
    EXPECT_FALSE(broken.startedHere());
    auto s = broken.status();
    EXPECT_EQ(s.phase, Phase::failed);
    EXPECT_EQ(s.reason, "it ended with status 3");
    EXPECT_EQ(s.exitStatus, 3);

    LocalService missing(socket, dir.path / "service.sqlite");
    missing.ensure(std::nullopt);
    auto none = std::async(std::launch::async, [&] { return missing.await(never); });
    ASSERT_EQ(none.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(none.get());
    EXPECT_EQ(missing.status().phase, Phase::missing);
}

// A service that dies at once is started again after a pause that doubles each time, up to a
// limit, so it never spins.
TEST(LocalService, AServiceThatKeepsEndingIsTriedAgainAfterGrowingPauses) {
    px::test::TempDir dir("px-local");
    writeProgram(dir.path / "bin" / "px-service", "#!/bin/sh\nexit 1\n");
    LocalService::Timing timing;
    timing.firstPause = std::chrono::milliseconds(100);
    timing.longestPause = std::chrono::milliseconds(400);
    std::mutex mutex;
    std::vector<std::pair<int, double>> pauses;
    LocalService broken(dir.path / "rt" / "service.sock", dir.path / "service.sqlite", timing);
    broken.onChange([&] {
        auto s = broken.status();
        std::lock_guard lock(mutex);
        if (s.phase == Phase::failed)
            pauses.emplace_back(s.failures, s.pause);
    });
    broken.ensure(dir.path / "bin" / "px-service");
    ASSERT_TRUE(eventually(
        [&] {
            std::lock_guard lock(mutex);
            return pauses.size() >= 4;
        },
        60));
    broken.stop();
    std::lock_guard lock(mutex);
    pauses.resize(4);
    EXPECT_EQ(pauses, (std::vector<std::pair<int, double>>{{1, 0.1}, {2, 0.2}, {3, 0.4}, {4, 0.4}}));
}

// Killed as a crash would end it, the service this program started is reaped at once (no
// zombie) and started again; it runs in a process group of its own, so a Ctrl-C in the program's
// terminal does not reach it.
TEST(LocalService, AKilledServiceIsReapedAndServesAgainWithinSeconds) {
    ServiceFolder f;
    LocalService service(f.socket, f.db);
    service.ensure(realProgram);
    ASSERT_TRUE(service.await(patience));
    const pid_t first = LocalService::listenerPid(f.socket);
    ASSERT_GT(first, 0);
    EXPECT_EQ(::getpgid(first), first);
    EXPECT_NE(::getpgid(first), ::getpgrp());

    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(eventually([&] { return service.status().phase == Phase::away; }, 30));
    EXPECT_EQ(service.status().signal, SIGKILL);
    EXPECT_EQ(service.status().reason, "it ended on signal 9");
    ASSERT_TRUE(eventually(
        [&] {
            pid_t now = LocalService::listenerPid(f.socket);
            return now > 0 && now != first;
        },
        30));
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(first))) << "the killed service was not reaped";
    EXPECT_TRUE(service.await(patience));
    EXPECT_TRUE(service.startedHere());
    service.stop();
    EXPECT_FALSE(LocalService::answers(f.socket));
}

// Two programs of one user share the service; when the one that started it quits, the other
// starts one of its own over the same database.
TEST(LocalService, WhenTheProgramThatStartedItQuitsAnotherProgramStartsItsOwn) {
    ServiceFolder f;
    LocalService first(f.socket, f.db);
    first.ensure(realProgram);
    ASSERT_TRUE(first.await(patience));
    LocalService second(f.socket, f.db);
    second.ensure(realProgram);
    ASSERT_TRUE(second.await(patience));
    ASSERT_FALSE(second.startedHere());

    first.stop();
    ASSERT_TRUE(eventually([&] { return second.startedHere() && LocalService::answers(f.socket); }, 30));
    EXPECT_EQ(second.status().phase, Phase::answering);
    second.stop();
    EXPECT_FALSE(LocalService::answers(f.socket));
}

// A start that takes longer than the patience is reported as slow, and used as soon as it answers.
TEST(LocalService, AServiceThatAnswersLateIsUsedAsSoonAsItAnswers) {
    ServiceFolder f;
    const auto gate = f.dir.path / "gate";
    writeProgram(f.dir.path / "bin" / "px-service", "#!/bin/sh\nwhile [ ! -e '" + gate.string() +
                                                        "' ]; do sleep 0.05; done\nexec '" +
                                                        realProgram.string() + "' \"$@\"\n");
    LocalService::Timing timing;
    timing.patience = std::chrono::milliseconds(200);
    LocalService late(f.socket, f.db, timing);
    late.ensure(f.dir.path / "bin" / "px-service");
    ASSERT_TRUE(eventually([&] { return late.status().phase == Phase::slow; }, 30));
    EXPECT_FALSE(late.await(std::chrono::milliseconds(0)));

    std::ofstream(gate) << "";
    EXPECT_TRUE(late.await(patience));
    EXPECT_TRUE(late.startedHere());
    EXPECT_TRUE(LocalService::answers(f.socket));
}
