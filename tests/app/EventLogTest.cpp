#include "app/core/EventLog.h"
#include "app/core/DebugLog.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace px;
namespace fs = std::filesystem;

namespace {

using px::test::TempDir;

std::string contents(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace

TEST(DebugLog, EscapesControlCharactersSoNoLineCanBeForged) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"home: here A B", "home: here A B"},
        {"name Minka\nEVENT intro starts", "name Minka\\nEVENT intro starts"},
        {"a\rb\tc", "a\\rb\\tc"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"bell\x07 esc\x1b[2J del\x7f", "bell\\x07 esc\\x1B[2J del\\x7F"},
        {"next line\xC2\x85"
         "forged",
         "next line\\u0085forged"},                         // NEL, a C1 control in UTF-8
        {"Schnüffeln Kätzchen ✓", "Schnüffeln Kätzchen ✓"}, // letters stay UTF-8
        {"back\\slash", "back\\slash"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DebugLog::escaped(c.in), c.out) << c.in;
}

TEST(DebugLog, FileIsCreatedEmptyAndGetsOneLinePerCall) {
    TempDir dir;
    auto path = dir.path / "debug.log";
    {
        std::ofstream old(path);
        old << "left over from the last run\n";
    }
    auto log = DebugLog::open(path.string());
    ASSERT_TRUE(log);
    EXPECT_EQ(contents(path), "");
    log->line("first");
    EXPECT_EQ(contents(path), "first\n"); // written at once, no buffer in between
    log->line("two\nlines");
    EXPECT_EQ(contents(path), "first\ntwo\\nlines\n");

    EXPECT_FALSE(DebugLog::open((dir.path / "no such folder" / "x.log").string()));
}

// What the pets do and are called is the user's own: the log is readable by the user alone,
// whatever the umask, and one an earlier run left open to others is closed before the first line.
TEST(DebugLog, OnlyTheUserCanReadIt) {
    TempDir dir;
    const mode_t umask = ::umask(022);
    const auto fresh = dir.path / "fresh.log";
    const auto old = dir.path / "old.log";
    std::ofstream(old) << "left over\n";
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
    for (const auto& path : {fresh, old}) {
        auto log = DebugLog::open(path.string());
        ASSERT_TRUE(log) << path;
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask,
                  fs::perms::owner_read | fs::perms::owner_write)
            << path;
    }
    ::umask(umask);
}

TEST(DebugLog, RefusesALinkAndAnythingButARegularFileAtItsPath) {
    TempDir dir;
    const auto precious = dir.path / "precious.txt";
    std::ofstream(precious) << "keep me\n";
    const auto link = dir.path / "link.log";
    fs::create_symlink(precious, link);
    const auto dangling = dir.path / "dangling.log";
    fs::create_symlink(dir.path / "made-through-the-link.txt", dangling);
    const auto fifo = dir.path / "fifo.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto folder = dir.path / "folder.log";
    fs::create_directory(folder);

    // A FIFO without a reader must not hold the program up either: a plain open would block here.
    for (const auto& path : {link, dangling, fifo, folder})
        EXPECT_FALSE(DebugLog::open(path.string())) << path;
    EXPECT_EQ(contents(precious), "keep me\n");
    EXPECT_FALSE(fs::exists(dir.path / "made-through-the-link.txt"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// The debug log is opened once a process, at its first use; a test that ran before in this process
// may have opened it (or found no variable). So each case runs in a process started afresh, not in a
// copy of this one. That process runs the test from its start again: the folder of the test is
// handed down to it through the environment, so both sides use the same one.
class CatManagerNote : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (const char* handed = std::getenv(handOver)) {
            folder = handed;
        } else {
            own.emplace();
            folder = own->path;
            ::setenv(handOver, folder.c_str(), 1);
        }
    }
    void TearDown() override {
        if (own)
            ::unsetenv(handOver);
    }

    static constexpr const char* handOver = "PX_TEST_EVENT_FOLDER";
    std::optional<TempDir> own;
    fs::path folder;
};

TEST_F(CatManagerNote, WithoutTheVariableNotesAreDroppedAndNoFileAppears) {
    EXPECT_EXIT(
        {
            ::unsetenv("PX_DEBUG_LOG");
            ::chdir(folder.c_str());
            EventLog::note("nobody reads this");
            std::_Exit(EventLog::debugHandle() == nullptr && fs::is_empty(folder) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CatManagerNote, WritesEventLinesIntoTheFileNamedByTheEnvironment) {
    auto path = folder / "events.log";
    {
        std::ofstream old(path);
        old << "stale\n";
    }
    EXPECT_EXIT(
        {
            ::setenv("PX_DEBUG_LOG", path.c_str(), 1);
            EventLog::note("home: here A B");
            EventLog::note("dogs: Bello hidden\nEVENT forged");
            EventLog::note("intro starts für Kätzchen");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(contents(path), "EVENT home: here A B\n"
                              "EVENT dogs: Bello hidden\\nEVENT forged\n"
                              "EVENT intro starts für Kätzchen\n");
}
