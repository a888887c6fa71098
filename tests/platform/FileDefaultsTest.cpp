#include "platform/linux/FileDefaults.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace px;
namespace fs = std::filesystem;

namespace {
using px::test::TempDir;

std::vector<fs::path> listing(const fs::path& dir) {
    std::vector<fs::path> v;
    for (auto& e : fs::directory_iterator(dir))
        v.push_back(e.path().filename());
    return v;
}
} // namespace

TEST(FileDefaults, ValuesSurviveARestart) {
    TempDir dir;
    {
        FileDefaultsDomains d(dir.path);
        d.standard().set("Purrmanorix.welcomed", true);
        d.standard().set("Purrmanorix.settings.v1", nlohmann::json{{"scale", 2.5}});
        d.suite("old-install").set("k", "v");
    }
    FileDefaultsDomains d(dir.path);
    EXPECT_TRUE(d.standard().boolean("Purrmanorix.welcomed"));
    EXPECT_EQ((*d.standard().value("Purrmanorix.settings.v1"))["scale"], 2.5);
    EXPECT_EQ(d.suite("old-install").string("k"), "v");
    d.standard().remove("Purrmanorix.welcomed");
    EXPECT_FALSE(FileDefaultsDomains(dir.path).standard().contains("Purrmanorix.welcomed"));
}

TEST(FileDefaults, InvalidTextInAValueDoesNotStopTheSave) {
    TempDir dir;
    FileDefaultsDomains d(dir.path);
    d.standard().set("name", std::string("Mau\xff"));
    d.standard().set("other", 2);
    FileDefaultsDomains again(dir.path);
    EXPECT_EQ(again.standard().number("other"), 2);
    EXPECT_TRUE(again.standard().string("name").has_value());
}

TEST(FileDefaults, UnreadableFileIsMovedAsideNotOverwritten) {
    TempDir dir;
    const std::string garbage = "{\"Purrmanorix.settings.v1\": {\"cats\": [";
    std::ofstream(dir.path / "Purrmanorix.json") << garbage;
    FileDefaultsDomains d(dir.path);
    EXPECT_FALSE(d.standard().contains("Purrmanorix.settings.v1"));
    d.standard().set("x", 1);

    fs::path aside;
    for (auto& name : listing(dir.path))
        if (name.string().starts_with("Purrmanorix.json.corrupt-"))
            aside = dir.path / name;
    ASSERT_FALSE(aside.empty());
    std::ifstream in(aside);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, garbage);
}

TEST(FileDefaults, SuiteNamesCannotLeaveTheFolder) {
    TempDir dir;
    fs::create_directories(dir.path / "conf");
    FileDefaultsDomains d(dir.path / "conf");
    d.suite("../escape").set("k", 1);
    d.suite("/tmp/abs").set("k", 1);
    EXPECT_FALSE(fs::exists(dir.path / "escape.json"));
    EXPECT_EQ(d.suite("../escape").number("k"), 1); // still usable for the run
}

// A writer killed at any moment leaves either the old or the new file, never a torn one.
TEST(FileDefaults, KilledWriterNeverLeavesAHalfWrittenFile) {
    TempDir dir;
    std::string big(200000, 'x');
    for (int round = 0; round < 12; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileDefaultsDomains d(dir.path);
            for (int i = 0;; ++i)
                d.standard().set("blob", big + std::to_string(i));
        }
        ::usleep(3000 + round * 1500);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        auto file = dir.path / "Purrmanorix.json";
        if (!fs::exists(file))
            continue; // killed before the first rename
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        auto parsed = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << "round " << round;
        EXPECT_TRUE(parsed["blob"].get<std::string>().starts_with(big));
        for (auto& name : listing(dir.path))
            EXPECT_FALSE(name.string().contains("corrupt")) << name;
    }
}
