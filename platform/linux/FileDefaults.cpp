#include "platform/linux/FileDefaults.h"

#include "kit/core/Log.h"
#include "kit/core/SafePath.h"
#include "platform/fake/MemoryDefaults.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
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

void syncDirectory(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

FileDefaults::FileDefaults(fs::path file) : file_(std::move(file)) {
    load();
}

void FileDefaults::load() {
    std::error_code ec;
    if (!fs::exists(file_, ec))
        return;
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto parsed = nlohmann::json::parse(ss.str(), nullptr, false);
    if (in.bad() || parsed.is_discarded() || !parsed.is_object()) {
        // Never overwrite what we cannot read: keep it beside for the user to rescue.
        fs::path aside = file_;
        aside += ".corrupt-" + stamp();
        fs::rename(file_, aside, ec);
        log::error("unreadable defaults file " + file_.string() + " moved aside to " + aside.string() +
                   (ec ? " (move failed: " + ec.message() + ")" : ""));
        return;
    }
    values_ = std::move(parsed);
}

bool FileDefaults::save() {
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    fs::path tmp = file_;
    tmp += ".tmp-" + std::to_string(::getpid());
    // A stray invalid UTF-8 byte in some value must not take the whole file down: replace it.
    std::string data = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        log::error("cannot write defaults file " + tmp.string() + ": " + std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), file_.c_str()) != 0) {
        log::error("cannot write defaults file " + file_.string() + ": " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    syncDirectory(file_.parent_path());
    return true;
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

FileDefaultsDomains::FileDefaultsDomains(fs::path dir)
    : dir_(std::move(dir)), standard_(std::make_unique<FileDefaults>(dir_ / "Purrmanorix.json")) {}

fs::path FileDefaultsDomains::defaultDirectory() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        return fs::path(x) / "Purrmanorix";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".config" / "Purrmanorix";
}

Defaults& FileDefaultsDomains::suite(const std::string& name) {
    // Suite names become file names: a name that is no plain file name gets a domain that lives
    // only in memory, so it can never reach outside the folder.
    if (!isSafeComponent(name)) {
        auto& m = unsafe_[name];
        if (!m)
            m = std::make_unique<MemoryDefaults>();
        return *m;
    }
    auto& d = suites_[name];
    if (!d)
        d = std::make_unique<FileDefaults>(dir_ / (name + ".json"));
    return *d;
}

std::vector<std::string> FileDefaultsDomains::domains() const {
    std::vector<std::string> names{"standard"};
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir_, ec)) {
        auto n = e.path().filename().string();
        if (e.path().extension() == ".json" && n != "Purrmanorix.json")
            names.push_back(e.path().stem().string());
    }
    return names;
}

} // namespace px
