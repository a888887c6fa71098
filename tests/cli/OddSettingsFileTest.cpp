// Starts the program with settings files a hostile or unlucky user may leave behind.
#include "tests/cli/Program.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using px::test::occurrences;
using px::test::Program;

namespace {

fs::path defaultsFile(const fs::path& home) {
    return home / ".config" / "Purrmanorix" / "Purrmanorix.json";
}

struct Ended {
    bool started = false;
    int status = -1;
    std::string err;
};

// Starts the program, waits until it says it runs (and each of `lines`) and ends it with SIGTERM.
Ended startAndTerminate(const fs::path& home, std::function<void()> beforeExec = {},
                        const std::vector<std::string>& lines = {}) {
    Program p(home, {}, "", std::nullopt, std::move(beforeExec));
    Ended e;
    e.started = p.waitForErr("started with") && p.waitForErr("event loop running");
    if (e.started) {
        for (const auto& line : lines)
            p.waitForErr(line);
        p.signal(SIGTERM);
    }
    e.status = p.wait();
    e.err = p.err();
    return e;
}

} // namespace

// A settings file nested deeper than any we write used to overflow the stack at every start.
TEST(OddSettingsFile, DeepNestingIsSetAsideAndTheProgramStarts) {
    px::test::TempDir home("px-home");
    fs::create_directories(defaultsFile(home.path).parent_path());
    const std::string deep =
        R"({"Purrmanorix.settings.v1": )" + std::string(200000, '[') + std::string(200000, ']') + "}";
    std::ofstream(defaultsFile(home.path)) << deep;
    auto e = startAndTerminate(home.path);
    EXPECT_TRUE(e.started) << e.err;
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_NE(e.err.find("started with 0 cats"), std::string::npos) << e.err;
    int aside = 0;
    for (auto& entry : fs::directory_iterator(defaultsFile(home.path).parent_path()))
        aside += entry.path().filename().string().starts_with("Purrmanorix.json.corrupt-");
    EXPECT_EQ(aside, 1);
}

// A FIFO in place of the settings file used to block the start in open(), where SIGTERM no longer
// ended the program; a link to /dev/zero was read without end. Both are left alone.
TEST(OddSettingsFile, AFifoOrDeviceNeitherBlocksNorIsReplaced) {
    for (bool fifo : {true, false}) {
        px::test::TempDir home("px-home");
        const fs::path file = defaultsFile(home.path);
        fs::create_directories(file.parent_path());
        if (fifo)
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/zero", file);
        auto e = startAndTerminate(home.path);
        EXPECT_TRUE(e.started) << e.err;
        EXPECT_EQ(e.status, 0) << e.err;
        EXPECT_NE(e.err.find("cannot read defaults file"), std::string::npos) << e.err;
        EXPECT_EQ(fs::symlink_status(file).type(), fifo ? fs::file_type::fifo : fs::file_type::symlink);
    }
}

// Without HOME and XDG_CONFIG_HOME the home comes from the password database; an account without
// one runs with settings for this run only, says so once, and writes nothing to a shared folder.
TEST(OddSettingsFile, NoHomeAtAllMeansSettingsForThisRunOnly) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to start the program as a user without an account entry";
    uid_t nobody = 60001;
    while (::getpwuid(nobody))
        ++nobody;
    px::test::TempDir home("px-home");
    ::chmod(home.path.c_str(), 0777);
    auto e = startAndTerminate(home.path, [nobody] {
        ::unsetenv("HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            _exit(125);
    });
    EXPECT_TRUE(e.started) << e.err;
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(occurrences(e.err, "settings are kept for this run only"), 1u) << e.err;
    EXPECT_FALSE(fs::exists(home.path / ".config"));
}

// One invalid byte in one cat's name used to make the whole file unreadable: the next start was a
// first start with no cats. The byte now reads as U+FFFD and everything else as it was. Stored
// records of the wrong shape start anew, each with a line in the log.
TEST(OddSettingsFile, OneBadByteCostsOneCharacterAndBadRecordsAreLogged) {
    px::test::TempDir home("px-home");
    const fs::path file = defaultsFile(home.path);
    fs::create_directories(file.parent_path());
    const std::string cat = R"({"id": "ID", "name": "NAME", "enabled": true,
        "appearance": {"pattern": "solid", "base": "#000000", "secondary": "#FFFFFF", "accent": "#111111",
                       "eyes": "#00FF00", "nose": "#FF0000"},
        "personality": {"activity": 1, "sleepiness": 0, "curiosity": 0.5, "shyness": 0.5, "sociability": 0.5}})";
    auto catNamed = [&cat](const std::string& id, const std::string& name) {
        std::string c = cat;
        c.replace(c.find("ID"), 2, id);
        c.replace(c.find("NAME"), 4, name);
        return c;
    };
    std::ofstream(file, std::ios::binary)
        << R"({"Purrmanorix.welcomed": true, "Purrmanorix.onboarded": true, )"
        << R"("Purrmanorix.settings.v1": {"cats": [)" << catNamed("a1", "Mau\xff") << ", "
        << catNamed("b2", "Minka") << R"(]}, )"
        << R"("Purrmanorix.hunger.v1": "full", "Purrmanorix.props.v1": [1, 2], "Purrmanorix.fountainOn": "ja", )"
        << R"("Purrmanorix.hiddenDogs.v1": {"x": 1}})";

    // The household's records are read once the pets come out, after the account is known.
    auto e = startAndTerminate(home.path, {},
                               {"stored record Purrmanorix.props.v1", "stored record Purrmanorix.fountainOn",
                                "stored record Purrmanorix.hiddenDogs.v1"});
    EXPECT_TRUE(e.started) << e.err;
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_NE(e.err.find("started with 2 cats"), std::string::npos) << e.err;
    EXPECT_NE(e.err.find("1 bytes of invalid UTF-8 read as U+FFFD"), std::string::npos) << e.err;
    for (const char* key : {"Purrmanorix.props.v1", "Purrmanorix.fountainOn", "Purrmanorix.hiddenDogs.v1"})
        EXPECT_NE(e.err.find("stored record " + std::string(key) + " did not decode"), std::string::npos)
            << key << "\n"
            << e.err;
    for (auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_FALSE(entry.path().filename().string().contains(".corrupt-")) << entry.path();
}
