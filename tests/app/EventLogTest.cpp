#include "app/world/CatManager.h"
#include "app/world/DebugLog.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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

TEST(CatManagerNote, WithoutTheVariableNotesAreDroppedAndNoFileAppears) {
    TempDir dir;
    EXPECT_EXIT(
        {
            ::unsetenv("PX_DEBUG_LOG");
            ::chdir(dir.path.c_str());
            CatManager::note("nobody reads this");
            std::_Exit(CatManager::debugHandle() == nullptr && fs::is_empty(dir.path) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CatManagerNote, WritesEventLinesIntoTheFileNamedByTheEnvironment) {
    TempDir dir;
    auto path = dir.path / "events.log";
    {
        std::ofstream old(path);
        old << "stale\n";
    }
    EXPECT_EXIT(
        {
            ::setenv("PX_DEBUG_LOG", path.c_str(), 1);
            CatManager::note("home: here A B");
            CatManager::note("dogs: Bello hidden\nEVENT forged");
            CatManager::note("intro starts für Kätzchen");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(contents(path), "EVENT home: here A B\n"
                              "EVENT dogs: Bello hidden\\nEVENT forged\n"
                              "EVENT intro starts für Kätzchen\n");
}
