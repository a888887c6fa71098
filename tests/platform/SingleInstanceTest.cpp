#include "platform/linux/SingleInstance.h"

#include "tests/common/TempDir.h"
#include "tests/x11/TestDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace px;
namespace fs = std::filesystem;
using Claim = SingleInstance::Claim;

namespace {
using px::test::eventually;

sockaddr_un address(const fs::path& socket) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socket.c_str());
    return addr;
}
} // namespace

TEST(SingleInstance, SecondStartHandsReopenToTheFirst) {
    test::TempDir dir("px-rt");
    SingleInstance first(dir.path, ":5");
    ASSERT_EQ(first.claim(), Claim::first);
    std::atomic<int> reopens = 0;
    first.serve([&] { ++reopens; });

    for (int i = 1; i <= 3; ++i) {
        SingleInstance second(dir.path, ":5.0"); // another screen of the same display
        EXPECT_EQ(second.claim(), Claim::handedOver);
        EXPECT_TRUE(eventually([&] { return reopens == i; }));
    }

    // Another display has an instance of its own.
    SingleInstance other(dir.path, ":6");
    EXPECT_EQ(other.claim(), Claim::first);
}

TEST(SingleInstance, StaleSocketOfAKilledInstanceDoesNotBlock) {
    test::TempDir dir("px-rt");
    // A killed instance leaves its socket file behind (bound, never removed) and no lock holder.
    const fs::path stale = dir.path / "purrmanorix-7.sock";
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        auto addr = address(stale);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    ASSERT_TRUE(fs::exists(stale));
    {
        SingleInstance next(dir.path, ":7");
        ASSERT_EQ(next.claim(), Claim::first);
        std::atomic<int> reopens = 0;
        next.serve([&] { ++reopens; });
        SingleInstance later(dir.path, ":7");
        EXPECT_EQ(later.claim(), Claim::handedOver);
        EXPECT_TRUE(eventually([&] { return reopens == 1; }));
    }
    // A clean end removes the socket; the next start is first again.
    EXPECT_FALSE(fs::exists(stale));
    SingleInstance again(dir.path, ":7");
    EXPECT_EQ(again.claim(), Claim::first);
}

TEST(SingleInstance, AnInstanceThatDoesNotAnswerEndsTheWaitWithinASecond) {
    test::TempDir dir("px-rt");
    SingleInstance first(dir.path, ":8");
    ASSERT_EQ(first.claim(), Claim::first); // holds the lock but never serves
    SingleInstance second(dir.path, ":8");
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(second.claim(), Claim::unanswered);
    // The wait is bounded (about a second); a generous limit keeps a loaded machine from failing it.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
}

TEST(SingleInstance, OnlyAReopenLineCounts) {
    test::TempDir dir("px-rt");
    SingleInstance first(dir.path, ":9");
    ASSERT_EQ(first.claim(), Claim::first);
    std::atomic<int> reopens = 0;
    first.serve([&] { ++reopens; });
    for (const char* msg : {"quit\n", "reopen", "reopenreopen\n", ""}) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        auto addr = address(first.socketPath());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        [[maybe_unused]] auto n = ::write(fd, msg, std::strlen(msg));
        ::shutdown(fd, SHUT_WR);
        char buf[8];
        [[maybe_unused]] auto r = ::read(fd, buf, sizeof buf); // the instance hangs up
        ::close(fd);
    }
    EXPECT_EQ(reopens, 0);
}

TEST(SingleInstance, DisplayKeys) {
    EXPECT_EQ(SingleInstance::displayKey(":0"), "0");
    EXPECT_EQ(SingleInstance::displayKey(":0.1"), "0");
    EXPECT_EQ(SingleInstance::displayKey("localhost:10.0"), "localhost_10");
    EXPECT_EQ(SingleInstance::displayKey("../../x:1"), "______x_1");
    EXPECT_EQ(SingleInstance::displayKey(""), "none");
}

TEST(SingleInstance, NoRuntimeFolderMeansNoCheck) {
    SingleInstance none(fs::path(), ":0");
    EXPECT_EQ(none.claim(), Claim::unchecked);
    SingleInstance tooLong(fs::path("/tmp") / std::string(200, 'x'), ":0");
    EXPECT_EQ(tooLong.claim(), Claim::unchecked);
}

// Without a private XDG_RUNTIME_DIR the program meets its other instances and its service in a
// folder of the user's under /tmp; one that another user made first (or opened to others) cannot
// keep it from running: it then uses a folder in the user's own cache folder.
TEST(SingleInstance, ARuntimeFolderAnotherUserMadeIsPassedOverForOneInTheUsersCache) {
    test::TempDir dir("px-runtime");
    const auto runtime = dir.path / "runtime", temp = dir.path / "tmp", cache = dir.path / "cache";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    fs::create_directories(temp);
    const auto shared = temp / ("purrmanorix-" + std::to_string(::getuid()));
    const auto own = cache / "Purrmanorix" / "runtime";

    auto choice = SingleInstance::chooseRuntimeDirectory(runtime.c_str(), temp, cache);
    EXPECT_EQ(choice.folder, runtime);
    EXPECT_EQ(choice.note, "");

    choice = SingleInstance::chooseRuntimeDirectory(nullptr, temp, cache);
    EXPECT_EQ(choice.folder, shared);
    EXPECT_EQ(choice.note, "XDG_RUNTIME_DIR is not set; using " + shared.string());
    EXPECT_EQ(fs::status(shared).permissions(), fs::perms::owner_all);
    // A runtime folder others may write to counts as none.
    fs::permissions(runtime, fs::perms::all);
    EXPECT_EQ(SingleInstance::chooseRuntimeDirectory(runtime.c_str(), temp, cache).folder, shared);

    // Taken: open to others, or (where the test may) made by another user.
    std::vector<std::pair<std::string, std::function<void()>>> taken{
        {"open to others", [&] { fs::permissions(shared, fs::perms::all); }}};
    if (::geteuid() == 0)
        taken.emplace_back("another user's", [&] {
            fs::permissions(shared, fs::perms::owner_all);
            ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
        });
    for (auto& [what, take] : taken) {
        SCOPED_TRACE(what);
        take();
        choice = SingleInstance::chooseRuntimeDirectory(nullptr, temp, cache);
        EXPECT_EQ(choice.folder, own);
        EXPECT_EQ(choice.note, "XDG_RUNTIME_DIR is not set and " + shared.string() +
                                   " is not the user's alone; using " + own.string());
        EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_all);
        EXPECT_EQ(SingleInstance::chooseRuntimeDirectory(nullptr, temp, std::nullopt).folder, std::nullopt);
        // The one-instance check works there.
        SingleInstance first(own, ":7");
        EXPECT_EQ(first.claim(), Claim::first);
    }
}
