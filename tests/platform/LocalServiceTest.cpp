// The user's own account service: found beside the program or on PATH, started when nothing
// answers on the user's socket, left alone when something does, and stopped only by the program
// that started it.
#include "platform/linux/LocalService.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using px::LocalService;

namespace {

void writeProgram(const fs::path& p, const std::string& script) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << script;
    fs::permissions(p, fs::perms::owner_all);
}

constexpr std::chrono::milliseconds patience{60'000};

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
    px::test::TempDir dir("px-local");
    fs::create_directories(dir.path / "rt");
    fs::permissions(dir.path / "rt", fs::perms::owner_all);
    const auto socket = dir.path / "rt" / "purrmanorix" / "service.sock";
    const auto db = dir.path / "data" / "Purrmanorix" / "service.sqlite";
    const fs::path program = fs::path(PX_BIN_DIR) / "px-service";

    LocalService first(socket, db);
    EXPECT_FALSE(LocalService::answers(socket));
    first.ensure(program);
    ASSERT_TRUE(first.await(patience));
    EXPECT_TRUE(first.startedHere());
    EXPECT_TRUE(LocalService::answers(socket));
    EXPECT_TRUE(fs::exists(db));
    {
        // Another start finds it answering: uses it, and never stops it.
        LocalService second(socket, db);
        second.ensure(program);
        EXPECT_TRUE(second.await(patience));
        EXPECT_FALSE(second.startedHere());
        second.stop();
    }
    EXPECT_TRUE(LocalService::answers(socket));
    first.stop();
    EXPECT_FALSE(LocalService::answers(socket));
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
    testing::internal::CaptureStderr();
    const bool answered = broken.await(never);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(answered);
    EXPECT_NE(said.find("account service: cannot start " + (dir.path / "bin" / "px-service").string() +
                        ": it ended with status 3"),
              std::string::npos)
        << said;
    EXPECT_FALSE(broken.startedHere());
    // Asked again, the answer stays.
    EXPECT_FALSE(broken.await(never));

    LocalService missing(socket, dir.path / "service.sqlite");
    testing::internal::CaptureStderr();
    missing.ensure(std::nullopt);
    EXPECT_FALSE(missing.await(never));
    const std::string missingSaid = testing::internal::GetCapturedStderr();
    EXPECT_NE(missingSaid.find(
                  "account service: cannot start px-service: not found beside the program nor on PATH"),
              std::string::npos)
        << missingSaid;
}
