#include "platform/linux/FileDefaults.h"

#include "kit/core/BoundedFile.h"
#include "kit/core/HomeFolder.h"
#include "kit/core/JsonText.h"
#include "kit/core/Log.h"
#include "kit/core/SafePath.h"
#include "kit/core/Utf8.h"
#include "platform/fake/MemoryDefaults.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace px {

namespace fs = std::filesystem;

namespace {

std::string stamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

bool writeAll(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

std::mutex syncCallMutex;
FileDefaults::SyncCall syncCall;

int syncFd(int fd) {
    FileDefaults::SyncCall call;
    {
        std::lock_guard lock(syncCallMutex);
        call = syncCall;
    }
    return call ? call(fd) : ::fsync(fd);
}

void syncDirectory(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        syncFd(fd);
        ::close(fd);
    }
}

// Creates the folders missing on the way to `dir`, each for the user alone: they hold settings.
void createPrivateFolders(const fs::path& dir) {
    std::error_code ec;
    if (dir.empty() || fs::is_directory(dir, ec) || dir == dir.parent_path())
        return;
    createPrivateFolders(dir.parent_path());
    ::mkdir(dir.c_str(), 0700);
}

// The settings folder is the user's alone. One that an earlier version (or a tool) left open to
// others is closed at the start; one that belongs to someone else is not ours to change.
void keepPrivate(const fs::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) == 0)
        return;
    if (::chmod(dir.c_str(), st.st_mode & 07700) == 0)
        log::info("settings folder " + dir.string() + " made private: it was open to other users");
    else
        log::warn("settings folder " + dir.string() +
                  " is open to other users and stays so: " + std::strerror(errno));
}

// Moves `from` to `to` only when nothing is at `to` yet. 0 or an errno value.
int moveExclusively(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the exclusive rename: a hard link is created exclusively too.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

// Where a save lands: the file itself, or what a chain of links ends at (a dotfile manager keeps
// the real file elsewhere). A link whose target does not exist yet still names it; a loop of links
// gives the path as it is.
fs::path linkTarget(const fs::path& file) {
    fs::path p = file;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec)))
            return p;
        fs::path next = fs::read_symlink(p, ec);
        if (ec)
            return p;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return file;
}

const std::string tempInfix = ".tmp-";

// A save's temporary file, named after the process writing it.
fs::path tempFileOf(const fs::path& file, pid_t pid) {
    fs::path tmp = file;
    tmp += tempInfix + std::to_string(pid);
    return tmp;
}

// Our own temporary files that a killed save left beside `file`: "<file>.tmp-<pid>" of a process
// that no longer runs. Another instance's file in the middle of its save is left alone.
void removeStaleTemporaries(const fs::path& file) {
    const std::string prefix = file.filename().string() + tempInfix;
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), done; !ec && it != done; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        const std::string digits = name.substr(prefix.size());
        pid_t pid = 0;
        auto [last, err] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        if (err != std::errc() || last != digits.data() + digits.size() || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code type;
        if (!fs::is_regular_file(fs::symlink_status(it->path(), type)))
            continue;
        if (::unlink(it->path().c_str()) == 0)
            log::info("removed " + it->path().string() + ", left by a save that did not finish");
    }
}

} // namespace

// The writes of one file, on a thread of its own. Only the newest text waits; a text replaced
// before its turn is never written.
class FileDefaults::Writer {
  public:
    explicit Writer(fs::path file) : file_(std::move(file)) {}
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // The writer of `file` in this process, shared by every instance that has it open.
    static std::shared_ptr<Writer> of(const fs::path& file);

    void submit(std::string text);
    // Returns when everything submitted so far is written, or the newest text failed once more.
    void flush();

  private:
    using Clock = std::chrono::steady_clock;

    void run();
    // Temporary file, sync, rename, sync of the folder. Why it failed, or nothing.
    std::optional<std::string> write(const std::string& text) const;

    const fs::path file_;
    // A child of fork() has the object but not its thread.
    const pid_t owner_ = ::getpid();
    std::mutex m_;
    std::condition_variable wake_, settled_;
    std::optional<std::string> pending_;
    std::string onDisk_;
    // Counts of texts submitted; the count of the newest written and of the newest whose write failed.
    std::uint64_t submitted_ = 0, written_ = 0, failedUpTo_ = 0;
    std::uint64_t failedWrites_ = 0;
    int failuresInARow_ = 0;
    std::string lastFailure_;
    Clock::time_point notBefore_{};
    bool urgent_ = false;
    bool stop_ = false;
    std::thread thread_;
};

std::shared_ptr<FileDefaults::Writer> FileDefaults::Writer::of(const fs::path& file) {
    static std::mutex m;
    static std::map<fs::path, std::weak_ptr<Writer>> writers;
    std::lock_guard lock(m);
    std::erase_if(writers, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = writers[file.lexically_normal()];
    auto writer = slot.lock();
    if (!writer || writer->owner_ != ::getpid()) {
        writer = std::make_shared<Writer>(file);
        slot = writer;
    }
    return writer;
}

void FileDefaults::Writer::submit(std::string text) {
    std::lock_guard lock(m_);
    // A first change waits a moment for those that come with it; a retry keeps its own time.
    if (!pending_ && failuresInARow_ == 0)
        notBefore_ = Clock::now() + gatherTime;
    pending_ = std::move(text);
    ++submitted_;
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
    wake_.notify_one();
}

void FileDefaults::Writer::flush() {
    std::unique_lock lock(m_);
    const std::uint64_t upTo = submitted_;
    if (written_ >= upTo || !thread_.joinable() || owner_ != ::getpid())
        return;
    const std::uint64_t failed = failedWrites_;
    urgent_ = true;
    wake_.notify_one();
    settled_.wait(lock, [&] { return written_ >= upTo || (failedWrites_ > failed && failedUpTo_ >= upTo); });
}

FileDefaults::Writer::~Writer() {
    if (owner_ != ::getpid()) {
        // The thread stayed with the parent: the copy must not wait for it, nor end it.
        new (&thread_) std::thread;
        return;
    }
    flush();
    bool lost = false;
    {
        std::lock_guard lock(m_);
        stop_ = true;
        lost = pending_.has_value();
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    if (lost)
        log::error("defaults file " + file_.string() +
                   ": the latest changes are lost, it could not be written (" + lastFailure_ + ")");
}

void FileDefaults::Writer::run() {
    std::unique_lock lock(m_);
    for (;;) {
        if (stop_)
            return;
        if (!pending_) {
            wake_.wait(lock);
            continue;
        }
        if (!urgent_ && Clock::now() < notBefore_) {
            wake_.wait_until(lock, notBefore_);
            continue;
        }
        std::string text = std::move(*pending_);
        pending_.reset();
        urgent_ = false;
        const std::uint64_t count = submitted_;
        std::optional<std::string> failure;
        if (text != onDisk_) {
            lock.unlock();
            failure = write(text);
            lock.lock();
        }
        if (!failure) {
            onDisk_ = std::move(text);
            written_ = count;
            if (failuresInARow_ > 0)
                log::info("defaults file " + file_.string() + " saved again after " +
                          std::to_string(failuresInARow_) + " failed writes");
            failuresInARow_ = 0;
            lastFailure_.clear();
        } else {
            // Kept for the next try, unless a newer text came in the meantime.
            if (!pending_)
                pending_ = std::move(text);
            failedUpTo_ = count;
            ++failedWrites_;
            const auto wait =
                std::min<std::chrono::seconds>(retryFirst * (1 << std::min(failuresInARow_, 6)), retryMost);
            ++failuresInARow_;
            notBefore_ = Clock::now() + wait;
            // One line per kind of failure: a disk that stays full does not fill the log.
            if (*failure != lastFailure_)
                log::error(*failure + "; the changes are kept and tried again in " +
                           std::to_string(wait.count()) + " s");
            lastFailure_ = std::move(*failure);
        }
        settled_.notify_all();
    }
}

std::optional<std::string> FileDefaults::Writer::write(const std::string& data) const {
    // Through a link the link stays and its target is replaced, atomically as a plain file is.
    const fs::path target = linkTarget(file_);
    createPrivateFolders(target.parent_path());
    const fs::path tmp = tempFileOf(target, ::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return "cannot write defaults file " + tmp.string() + ": " + std::strerror(errno);
    bool ok = writeAll(fd, data) && syncFd(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return "cannot write defaults file " + target.string() + ": " + std::strerror(err);
    }
    syncDirectory(target.parent_path());
    return std::nullopt;
}

void FileDefaults::setSyncCall(SyncCall call) {
    std::lock_guard lock(syncCallMutex);
    syncCall = std::move(call);
}

FileDefaults::FileDefaults(fs::path file) : file_(std::move(file)), writer_(Writer::of(file_)) {
    // Another instance of this file may still have a write on its way: this one reads it.
    writer_->flush();
    removeStaleTemporaries(linkTarget(file_));
    load();
}

FileDefaults::~FileDefaults() {
    writer_->flush();
}

void FileDefaults::flush() {
    writer_->flush();
}

void FileDefaults::load() {
    auto text = BoundedFile::read(file_, maxFileBytes);
    if (!text) {
        const int code = text.error().code;
        if (code == BoundedFile::errorMissing)
            return;
        if (code == BoundedFile::errorTooLarge) {
            setAside(text.error().message);
            return;
        }
        // Not read, so not known to be broken: a permission problem or a FIFO is the user's to
        // mend, and what the file holds must survive this run.
        persistent_ = false;
        log::error("cannot read defaults file (" + text.error().message +
                   "); it is left as it is and nothing is saved over it while the program runs");
        return;
    }
    // A stray bad byte in one string (a name pasted from elsewhere) must not cost the whole file.
    if (const std::size_t bad = repairUtf8(*text); bad > 0)
        log::warn("defaults file " + file_.string() + ": " + std::to_string(bad) +
                  " bytes of invalid UTF-8 read as U+FFFD; everything else is read as it was");
    auto parsed = JsonText::parse(*text);
    if (!parsed) {
        setAside(parsed.error().message);
        return;
    }
    if (!parsed->is_object()) {
        setAside("not a JSON object");
        return;
    }
    values_ = std::move(*parsed);
    // What the file holds needs no write: a change that comes back to it writes nothing.
    saved_ = this->text();
}

void FileDefaults::setAside(const std::string& reason) {
    // Never overwrite what we cannot read, nor an earlier copy: keep it beside for the user to rescue.
    // Behind a link it is the target that is moved; the link stays and receives the next save.
    const fs::path target = linkTarget(file_);
    const std::string base = target.filename().string() + ".corrupt-" + stamp();
    int err = EEXIST;
    fs::path aside;
    for (int n = 1; n <= 1000 && err == EEXIST; ++n) {
        aside = target.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
        err = moveExclusively(target, aside);
    }
    if (err == 0) {
        log::error("unreadable defaults file " + file_.string() + " (" + reason + ") moved aside to " +
                   aside.string());
        return;
    }
    // It stays where it is, so it must not be saved over either.
    persistent_ = false;
    log::error("unreadable defaults file " + file_.string() + " (" + reason +
               ") could not be moved aside: " + std::strerror(err) + "; nothing is saved over it");
}

std::optional<std::string> FileDefaults::text() const {
    // A stray invalid UTF-8 byte in some value must not take the whole file down: replace it.
    std::string data = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // Indenting a file near the limit can push it past what the next start reads: write it compact.
    if (data.size() > maxFileBytes)
        data = values_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (data.size() > maxFileBytes)
        return std::nullopt;
    return data;
}

void FileDefaults::save() {
    if (!persistent_) {
        if (!toldNotSaved_)
            log::warn("defaults file " + file_.string() + " was not readable at start: changes are kept " +
                      "for this run only");
        toldNotSaved_ = true;
        return;
    }
    auto data = text();
    if (!data) {
        // The next start would refuse it; the file keeps what it held before.
        log::error("defaults file " + file_.string() + " not saved: the values are more than it may hold (" +
                   std::to_string(maxFileBytes) + " bytes)");
        return;
    }
    if (saved_ == data)
        return;
    saved_ = data;
    writer_->submit(std::move(*data));
}

std::optional<nlohmann::json> FileDefaults::value(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return *it;
}

void FileDefaults::set(const std::string& key, nlohmann::json value) {
    values_[key] = std::move(value);
    save();
}

void FileDefaults::remove(const std::string& key) {
    if (values_.erase(key) > 0)
        save();
}

std::vector<std::string> FileDefaults::keys() const {
    std::vector<std::string> k;
    for (auto& [key, v] : values_.items())
        k.push_back(key);
    return k;
}

FileDefaultsDomains::FileDefaultsDomains() : dir_(defaultDirectory()) {
    if (dir_) {
        keepPrivate(*dir_);
        standard_ = std::make_unique<FileDefaults>(*dir_ / "Purrmanorix.json");
    } else {
        standard_ = std::make_unique<MemoryDefaults>();
        log::warn("no home folder (HOME and XDG_CONFIG_HOME unset, no entry in the password database): "
                  "settings are kept for this run only");
    }
}

FileDefaultsDomains::FileDefaultsDomains(fs::path dir) : dir_(std::move(dir)) {
    keepPrivate(*dir_);
    standard_ = std::make_unique<FileDefaults>(*dir_ / "Purrmanorix.json");
}

void FileDefaultsDomains::flush() {
    standard_->flush();
    for (auto& [name, suite] : suites_)
        suite->flush();
}

std::optional<fs::path> FileDefaultsDomains::defaultDirectory() {
    if (auto config = configHome())
        return *config / "Purrmanorix";
    return std::nullopt;
}

Defaults& FileDefaultsDomains::suite(const std::string& name) {
    // Suite names become file names: a name that is no plain file name gets a domain that lives
    // only in memory, so it can never reach outside the folder.
    if (!dir_ || !isSafeComponent(name)) {
        auto& m = memoryOnly_[name];
        if (!m)
            m = std::make_unique<MemoryDefaults>();
        return *m;
    }
    auto& d = suites_[name];
    if (!d)
        d = std::make_unique<FileDefaults>(*dir_ / (name + ".json"));
    return *d;
}

std::vector<std::string> FileDefaultsDomains::domains() const {
    std::vector<std::string> names{"standard"};
    if (!dir_)
        return names;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(*dir_, ec)) {
        auto n = e.path().filename().string();
        if (e.path().extension() == ".json" && n != "Purrmanorix.json")
            names.push_back(e.path().stem().string());
    }
    return names;
}

} // namespace px
