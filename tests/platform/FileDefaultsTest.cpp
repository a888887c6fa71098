#include "platform/linux/FileDefaults.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The copies set aside, by content.
std::vector<std::string> asideCopies(const fs::path& dir) {
    std::vector<std::string> v;
    for (auto& name : listing(dir))
        if (name.string().starts_with("Purrmanorix.json.corrupt-"))
            v.push_back(readAll(dir / name));
    std::sort(v.begin(), v.end());
    return v;
}

std::string nested(int depth) {
    return R"({"Purrmanorix.settings.v1": )" + std::string(std::size_t(depth), '[') +
           std::string(std::size_t(depth), ']') + "}";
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

// A writer killed at any moment leaves either the old or the new file, never a torn one. The
// writer is stopped in the middle of writing by a file size limit (the kernel ends it with SIGXFSZ
// once it writes past the limit), at another point of the file each round: the moment at which a
// file written in place would be cut short.
TEST(FileDefaults, KilledWriterNeverLeavesAHalfWrittenFile) {
    TempDir dir;
    const auto file = dir.path / "Purrmanorix.json";
    FileDefaultsDomains(dir.path).standard().set("blob", std::string(100000, 'o'));
    const std::string saved = readAll(file);
    ASSERT_GT(saved.size(), 100000u);
    const std::string next(200000, 'n');
    for (int round = 1; round <= 8; ++round) {
        const rlim_t limit = rlim_t(next.size() * std::size_t(round) / 9);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit noCore{0, 0}, size{limit, limit};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::setrlimit(RLIMIT_FSIZE, &size);
            FileDefaultsDomains(dir.path).standard().set("blob", next);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
            << "round " << round << ": the writer was not stopped while writing";
        EXPECT_EQ(readAll(file), saved) << "round " << round << ": cut at " << limit << " bytes";
        for (auto& name : listing(dir.path))
            EXPECT_FALSE(name.string().contains("corrupt")) << name;
    }
}

// Copying or writing a value recurses once per level: a file nested thousands deep would crash
// every start. It is refused when read and set aside like any corrupt file; modest depth still reads.
TEST(FileDefaults, DeeplyNestedFileIsSetAsideNotACrash) {
    TempDir dir;
    const std::string deep = nested(100000);
    std::ofstream(dir.path / "Purrmanorix.json") << deep;
    {
        FileDefaultsDomains d(dir.path);
        EXPECT_FALSE(d.standard().contains("Purrmanorix.settings.v1"));
        d.standard().set("x", 1);
    }
    EXPECT_EQ(asideCopies(dir.path), std::vector<std::string>{deep});
    EXPECT_EQ(FileDefaultsDomains(dir.path).standard().number("x"), 1);

    std::ofstream(dir.path / "Purrmanorix.json") << nested(100);
    FileDefaultsDomains d(dir.path);
    EXPECT_TRUE(d.standard().contains("Purrmanorix.settings.v1"));
    EXPECT_EQ(asideCopies(dir.path).size(), 1u);
}

// Corrupt files found one after another (within the same second, too) each keep their own copy.
TEST(FileDefaults, CopiesSetAsideNeverOverwriteEachOther) {
    TempDir dir;
    std::vector<std::string> broken;
    for (int i = 0; i < 3; ++i) {
        broken.push_back("{ broken " + std::to_string(i));
        std::ofstream(dir.path / "Purrmanorix.json") << broken.back();
        FileDefaultsDomains d(dir.path);
        d.standard().set("x", i);
    }
    EXPECT_EQ(asideCopies(dir.path), broken);
}

// Only a regular file of a sane size is read. A FIFO, a link to /dev/zero or a folder in its place
// cannot be read (and a FIFO must not block the start): its values are missing for the run, and
// it is neither moved nor written over. A regular file past the size limit is set aside unread.
TEST(FileDefaults, SpecialFilesAreLeftAloneAndNeverSavedOver) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
        {"folder", [](const fs::path& f) { fs::create_directory(f); }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path file = dir.path / "Purrmanorix.json";
        c.make(file);
        auto type = fs::symlink_status(file).type();
        {
            FileDefaults d(file);
            EXPECT_FALSE(d.persistent()) << c.what;
            d.set("x", 1);
            EXPECT_EQ(d.number("x"), 1) << c.what; // still there for the run
        }
        EXPECT_EQ(fs::symlink_status(file).type(), type) << c.what;
        EXPECT_EQ(listing(dir.path).size(), 1u) << c.what;
    }

    TempDir dir;
    const fs::path file = dir.path / "Purrmanorix.json";
    std::ofstream(file) << R"({"x": 1})";
    fs::resize_file(file, 1ull << 30); // sparse: no disk space, no memory
    FileDefaults d(file);
    EXPECT_FALSE(d.contains("x"));
    EXPECT_TRUE(d.persistent());
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(listing(dir.path).size(), 1u);
    EXPECT_TRUE(listing(dir.path).front().string().starts_with("Purrmanorix.json.corrupt-"));
}

// A file that cannot be opened is not known to be broken: it stays as it is, and nothing is saved
// over it in that run. Root opens any file, so the check runs as an unprivileged user.
TEST(FileDefaults, AFileThatCannotBeOpenedIsLeftAlone) {
    TempDir dir;
    const fs::path file = dir.path / "Purrmanorix.json";
    const std::string stored = R"({"Purrmanorix.welcomed": true})";
    std::ofstream(file) << stored;
    fs::permissions(file, fs::perms::none);
    // The folder is open to everyone, so a wrong rename or save would succeed.
    fs::permissions(dir.path, fs::perms::all);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(2);
        FileDefaultsDomains d(dir.path);
        if (d.standard().contains("Purrmanorix.welcomed"))
            _exit(3); // it was readable after all: nothing to show
        d.standard().set("Purrmanorix.welcomed", false);
        _exit(static_cast<FileDefaults&>(d.standard()).persistent() ? 4 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(readAll(file), stored);
    EXPECT_EQ(listing(dir.path).size(), 1u);
}

// A value that would make the file larger than the next start reads is not saved; the file keeps
// what it held.
TEST(FileDefaults, ASaveTooLargeToReadBackKeepsTheFile) {
    TempDir dir;
    FileDefaultsDomains d(dir.path);
    d.standard().set("small", 1);
    d.standard().set("huge", std::string(FileDefaults::maxFileBytes, 'x'));
    EXPECT_TRUE(d.standard().contains("huge")); // for this run
    FileDefaultsDomains again(dir.path);
    EXPECT_EQ(again.standard().number("small"), 1);
    EXPECT_FALSE(again.standard().contains("huge"));
    EXPECT_TRUE(asideCopies(dir.path).empty());
}

// Without XDG_CONFIG_HOME and HOME the folder is the account's home from the password database,
// never a shared folder; relative values are ignored.
TEST(FileDefaults, HomeComesFromThePasswordDatabaseWhenTheEnvironmentHasNone) {
    std::optional<std::string> oldHome, oldXdg;
    if (const char* h = std::getenv("HOME"))
        oldHome = h;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"))
        oldXdg = x;
    ::unsetenv("HOME");
    ::setenv("XDG_CONFIG_HOME", "relative/conf", 1);
    auto dir = FileDefaultsDomains::defaultDirectory();
    if (oldHome)
        ::setenv("HOME", oldHome->c_str(), 1);
    if (oldXdg)
        ::setenv("XDG_CONFIG_HOME", oldXdg->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");

    const passwd* pw = ::getpwuid(::getuid());
    if (!pw || !pw->pw_dir || *pw->pw_dir != '/') {
        EXPECT_FALSE(dir);
        return;
    }
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, fs::path(pw->pw_dir) / ".config" / "Purrmanorix");
}
