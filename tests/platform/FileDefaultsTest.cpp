#include "platform/linux/FileDefaults.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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

namespace {
// The pid of a process that has ended (and been reaped), so no process of that id runs for now.
pid_t endedPid() {
    pid_t child = ::fork();
    if (child == 0)
        _exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}
} // namespace

// A save killed between creating its temporary file and the rename leaves the file behind; the
// next start removes those of processes that no longer run, and nothing else.
TEST(FileDefaults, TemporariesOfSavesThatDiedAreRemovedAtStart) {
    TempDir dir;
    pid_t running = ::fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        ::pause();
        _exit(0);
    }
    const pid_t ended = endedPid();
    const std::string stale = "Purrmanorix.json.tmp-" + std::to_string(ended);
    const std::vector<std::string> kept = {
        "Purrmanorix.json.tmp-" + std::to_string(running), // another instance in the middle of a save
        "Purrmanorix.json.tmp-12ab",                       // not a process id
        "Other.json.tmp-" + std::to_string(ended),         // another domain's, read when it is opened
        "notes.txt",
    };
    std::ofstream(dir.path / stale) << "{";
    for (const auto& name : kept)
        std::ofstream(dir.path / name) << "{";
    std::ofstream(dir.path / "Purrmanorix.json") << R"({"x": 1})";
    {
        FileDefaultsDomains d(dir.path);
        EXPECT_EQ(d.standard().number("x"), 1);
    }
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    EXPECT_FALSE(fs::exists(dir.path / stale));
    for (const auto& name : kept)
        EXPECT_TRUE(fs::exists(dir.path / name)) << name;
}

// A dotfile manager keeps the real file elsewhere and links it into place: a save replaces the
// target, atomically, and the link stays a link. A link whose target is missing gets it created.
TEST(FileDefaults, ALinkedFileIsSavedThroughTheLink) {
    struct Case {
        const char* what;
        bool relative;
        bool targetExists;
    } cases[] = {
        {"absolute link", false, true}, {"relative link", true, true}, {"dangling link", false, false}};
    for (const auto& c : cases) {
        TempDir dir;
        fs::create_directories(dir.path / "dotfiles");
        fs::create_directories(dir.path / "conf");
        const fs::path target = dir.path / "dotfiles" / "purr.json";
        const fs::path link = dir.path / "conf" / "Purrmanorix.json";
        if (c.targetExists)
            std::ofstream(target) << R"({"x": 1})";
        fs::create_symlink(c.relative ? fs::path("../dotfiles/purr.json") : target, link);
        {
            FileDefaultsDomains d(dir.path / "conf");
            EXPECT_EQ(d.standard().number("x").has_value(), c.targetExists) << c.what;
            d.standard().set("y", 2);
        }
        EXPECT_TRUE(fs::is_symlink(link)) << c.what;
        auto stored = nlohmann::json::parse(readAll(target), nullptr, false);
        EXPECT_EQ(stored["y"], 2) << c.what;
        EXPECT_EQ(stored.contains("x"), c.targetExists) << c.what;
        EXPECT_EQ(listing(dir.path / "conf").size(), 1u) << c.what;
        EXPECT_EQ(listing(dir.path / "dotfiles").size(), 1u) << c.what;
    }

    // A broken target is set aside beside itself; the link stays and receives the next save.
    TempDir dir;
    fs::create_directories(dir.path / "dotfiles");
    const fs::path target = dir.path / "dotfiles" / "Purrmanorix.json";
    std::ofstream(target) << "{ broken";
    fs::create_symlink(target, dir.path / "Purrmanorix.json");
    FileDefaultsDomains(dir.path).standard().set("y", 2);
    EXPECT_TRUE(fs::is_symlink(dir.path / "Purrmanorix.json"));
    EXPECT_EQ(asideCopies(dir.path / "dotfiles"), std::vector<std::string>{"{ broken"});
    EXPECT_EQ(FileDefaultsDomains(dir.path).standard().number("y"), 2);
}

// One bad byte in one string costs that character, not the file; bad bytes where no string is
// leave text that does not parse, and that file is still set aside whole.
TEST(FileDefaults, InvalidUtf8InAStringCostsOneCharacter) {
    TempDir dir;
    const fs::path file = dir.path / "Purrmanorix.json";
    std::ofstream(file)
        << "{\"name\": \"Mau\xff\xc3\", \"long\": \"\xe0\x80\x80\xed\xa0\x80\", \"ok\": \"Kätzchen\", "
           "\"n\": 2}";
    {
        FileDefaultsDomains d(dir.path);
        EXPECT_EQ(d.standard().string("name"), "Mau\uFFFD\uFFFD");
        // An overlong form and a surrogate: every byte of them is replaced.
        EXPECT_EQ(d.standard().string("long"), "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
        EXPECT_EQ(d.standard().string("ok"), "Kätzchen");
        EXPECT_EQ(d.standard().number("n"), 2);
        d.standard().set("m", 3);
    }
    EXPECT_TRUE(asideCopies(dir.path).empty());
    EXPECT_EQ(FileDefaultsDomains(dir.path).standard().string("name"), "Mau\uFFFD\uFFFD");

    std::ofstream(file, std::ios::trunc) << "{\"n\": 2, \xff}";
    FileDefaultsDomains d(dir.path);
    EXPECT_FALSE(d.standard().contains("n"));
    EXPECT_EQ(asideCopies(dir.path), std::vector<std::string>{"{\"n\": 2, \xff}"});
}

// A file near the limit written compact by someone grows past it when indented: it is then saved
// compact, so the next start reads it instead of refusing every later save.
TEST(FileDefaults, AFileNearTheLimitIsSavedSoThatItReadsBack) {
    TempDir dir;
    const std::size_t count = FileDefaults::maxFileBytes / 7;
    std::string compact = "{\"list\":[";
    for (std::size_t i = 0; i < count; ++i)
        compact += i ? ",0" : "0";
    compact += "]}";
    ASSERT_LT(compact.size(), FileDefaults::maxFileBytes);
    ASSERT_GT(nlohmann::json::parse(compact).dump(2).size(), FileDefaults::maxFileBytes);
    std::ofstream(dir.path / "Purrmanorix.json") << compact;
    FileDefaultsDomains(dir.path).standard().set("x", 1);
    EXPECT_LE(fs::file_size(dir.path / "Purrmanorix.json"), FileDefaults::maxFileBytes);
    FileDefaultsDomains again(dir.path);
    EXPECT_EQ(again.standard().number("x"), 1);
    EXPECT_EQ(again.standard().value("list")->size(), count);
    EXPECT_TRUE(asideCopies(dir.path).empty());
}

namespace {
// A disk under the test's control, in place of fsync for every save: a file's sync can be held
// (until let go) or fail. The sync of a folder passes through.
struct TestDisk {
    std::mutex m;
    std::condition_variable changed;
    bool holding = false;
    bool failing = false;
    int fileSyncs = 0;
    int held = 0; // syncs waiting to be let go
    bool onCallersThread = false;
    const std::thread::id caller = std::this_thread::get_id();

    TestDisk() {
        FileDefaults::setSyncCall([this](int fd) { return sync(fd); });
    }
    ~TestDisk() {
        letGo();
        FileDefaults::setSyncCall({});
    }

    int sync(int fd) {
        struct stat st {};
        ::fstat(fd, &st);
        std::unique_lock lock(m);
        if (!S_ISREG(st.st_mode))
            return ::fsync(fd);
        ++fileSyncs;
        if (std::this_thread::get_id() == caller)
            onCallersThread = true; // held here, the caller would wait for itself
        else if (holding) {
            ++held;
            changed.notify_all();
            changed.wait(lock, [&] { return !holding; });
            --held;
        }
        changed.notify_all();
        if (failing) {
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    }
    // Waits until a sync is held, or says so when none comes.
    bool holdsOne() {
        std::unique_lock lock(m);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return held > 0; });
    }
    void letGo() {
        std::lock_guard lock(m);
        holding = false;
        changed.notify_all();
    }
    int syncs() {
        std::lock_guard lock(m);
        return fileSyncs;
    }
};

nlohmann::json stored(const fs::path& dir) {
    return nlohmann::json::parse(readAll(dir / "Purrmanorix.json"), nullptr, false);
}
} // namespace

// A disk that takes seconds to sync must not hold up the frames: set() returns while a write hangs
// in its sync, reads see the newest value at once, and everything set meanwhile goes into a single
// further write. A change that leaves the content as it is writes nothing, and what is still on
// its way when the settings are closed reaches the file.
TEST(FileDefaults, ASlowDiskNeverHoldsTheCaller) {
    TempDir dir;
    TestDisk disk;
    disk.holding = true;
    {
        FileDefaultsDomains d(dir.path);
        Defaults& defaults = d.standard();
        defaults.set("n", 0);
        ASSERT_FALSE(disk.onCallersThread) << "the caller synced the file itself";
        ASSERT_TRUE(disk.holdsOne());
        for (int i = 1; i <= 50; ++i)
            defaults.set("n", i);
        defaults.set("brief", true);
        defaults.remove("brief");
        EXPECT_EQ(defaults.number("n"), 50);
        EXPECT_EQ(disk.syncs(), 1);

        disk.letGo();
        defaults.flush();
        EXPECT_EQ(disk.syncs(), 2);
        EXPECT_EQ(stored(dir.path), (nlohmann::json{{"n", 50}}));

        defaults.set("n", 50);
        defaults.remove("absent");
        defaults.flush();
        EXPECT_EQ(disk.syncs(), 2) << "a change to what the file holds already was written";

        defaults.set("n", 51);
    }
    EXPECT_EQ(stored(dir.path), (nlohmann::json{{"n", 51}}));
    EXPECT_FALSE(disk.onCallersThread);
    EXPECT_EQ(listing(dir.path), std::vector<fs::path>{"Purrmanorix.json"});
}

// A file that opens again while a write of it is on its way reads what was set, as it reads what
// an earlier run wrote.
TEST(FileDefaults, OpenedAgainItReadsWhatWasSet) {
    TempDir dir;
    FileDefaultsDomains d(dir.path);
    d.standard().set("n", 1);
    d.suite("old-install").set("k", "v");
    FileDefaultsDomains again(dir.path);
    EXPECT_EQ(again.standard().number("n"), 1);
    EXPECT_EQ(again.suite("old-install").string("k"), "v");
}

// A write that fails (a full or broken disk) loses nothing: it is logged, the changes stay, and
// they are written once the disk takes them, at the next try or when flushed. What still cannot be
// written when the settings are closed is logged as lost.
TEST(FileDefaults, AFailedWriteIsLoggedAndTriedAgain) {
    TempDir dir;
    TestDisk disk;
    disk.failing = true;
    {
        FileDefaultsDomains d(dir.path);
        testing::internal::CaptureStderr();
        d.standard().set("n", 1);
        d.standard().flush();
        d.standard().set("n", 2);
        d.standard().flush();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("cannot write defaults file " + (dir.path / "Purrmanorix.json").string() +
                           ": Input/output error"),
                  std::string::npos)
            << log;
        EXPECT_EQ(disk.syncs(), 2);
        EXPECT_TRUE(listing(dir.path).empty()) << "a failed write left a file behind";

        // The next try comes by itself.
        {
            std::lock_guard lock(disk.m);
            disk.failing = false;
        }
        std::unique_lock lock(disk.m);
        EXPECT_TRUE(
            disk.changed.wait_for(lock, std::chrono::seconds(30), [&] { return disk.fileSyncs >= 3; }));
    }
    EXPECT_EQ(stored(dir.path), (nlohmann::json{{"n", 2}}));

    disk.failing = true;
    testing::internal::CaptureStderr();
    {
        FileDefaultsDomains d(dir.path);
        d.standard().set("n", 3);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("the latest changes are lost"), std::string::npos) << log;
    EXPECT_EQ(stored(dir.path), (nlohmann::json{{"n", 2}}));
}

// The settings folder and file are the user's alone, whatever the umask; a folder an earlier run
// left open to others is closed at the start.
TEST(FileDefaults, TheSettingsFolderIsTheUsersAlone) {
    TempDir dir;
    const mode_t umask = ::umask(022);
    const fs::path folder = dir.path / "config" / "Purrmanorix";
    auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; };
    FileDefaultsDomains(folder).standard().set("x", 1);
    EXPECT_EQ(mode(folder), fs::perms::owner_all);
    EXPECT_EQ(mode(dir.path / "config"), fs::perms::owner_all);
    EXPECT_EQ(mode(folder / "Purrmanorix.json"), fs::perms::owner_read | fs::perms::owner_write);

    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    FileDefaultsDomains again(folder);
    EXPECT_EQ(mode(folder), fs::perms::owner_all);
    EXPECT_EQ(again.standard().number("x"), 1);
    ::umask(umask);
}
