/*
 * Lets one running program per display hold a file lock, and lets later starts ask it over a Unix
 * socket to reopen. A start first picks a private runtime folder, then claims: the lock's winner
 * binds the socket, a loser connects, sends a line and waits for the reply. Serving needs the
 * listening socket that a claim sets up, and answers on a thread of its own until a byte in the
 * stop pipe ends it. The lock is held until destruction, after the socket file is gone.
 */
#include "platform/linux/SingleInstance.h"

#include "kit/core/HomeFolder.h"
#include "kit/core/Log.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace px {

namespace fs = std::filesystem;

namespace {

// Both messages end in a newline because the reader returns a line only once it has seen one, and
// then without it.
constexpr std::string_view reopenMessage = "reopen\n";
constexpr std::string_view okMessage = "ok\n";

// False when the path and its terminating null do not fit: with the 108 bytes Linux has in
// sun_path, 107 characters is the longest path. Cutting it short would name another socket.
bool fillAddress(sockaddr_un& addr, const fs::path& path) {
    addr = {};
    addr.sun_family = AF_UNIX;
    const std::string& s = path.native();
    if (s.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    return true;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a peer that has hung up into an error return; otherwise SIGPIPE would
        // end the process.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

// Reads one line (without its newline) of at most 64 bytes, waiting at most `ms` in all.
std::optional<std::string> readLine(int fd, int ms) {
    std::string line;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (line.size() < 64) {
        // The time left is worked out anew in each round, so a peer sending byte by byte cannot
        // stretch the wait. It must be positive here, since poll takes a negative timeout as
        // endless.
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, int(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return std::nullopt;
        char c;
        ssize_t n = ::recv(fd, &c, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        if (c == '\n')
            return line;
        line += c;
    }
    // 64 characters without a newline are refused, so the longest line accepted has 63.
    return std::nullopt;
}

// A folder only this user may enter and write to.
bool privateFolder(const fs::path& dir) {
    // lstat does not follow a symbolic link, so a link in the folder's place is refused even when
    // its target would pass.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

// An empty folder leaves both paths empty, which the claim reports as unchecked. Display ":0"
// gives purrmanorix-0.sock and purrmanorix-0.lock.
SingleInstance::SingleInstance(fs::path runtimeDir, std::string_view display) {
    if (runtimeDir.empty())
        return;
    const std::string base = "purrmanorix-" + displayKey(display);
    socket_ = runtimeDir / (base + ".sock");
    lock_ = runtimeDir / (base + ".lock");
}

void SingleInstance::stopServing() {
    if (thread_.joinable()) {
        // The byte wakes the thread out of its endless poll. The join must come before the pipe is
        // closed, as the thread still polls its other end.
        char c = 0;
        [[maybe_unused]] auto n = ::write(stopPipe_[1], &c, 1);
        thread_.join();
    }
    for (int& fd : stopPipe_) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

SingleInstance::~SingleInstance() {
    // The thread uses the listening socket, so it has to end before that is closed.
    stopServing();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        // Still under the lock: no newer instance can have put its own socket here yet.
        ::unlink(socket_.c_str());
    }
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

SingleInstance::RuntimeChoice SingleInstance::chooseRuntimeDirectory(const char* runtimeVariable,
                                                                     const fs::path& temp,
                                                                     const std::optional<fs::path>& cache) {
    if (runtimeVariable && *runtimeVariable == '/' && privateFolder(runtimeVariable))
        return {fs::path(runtimeVariable), {}};
    const std::string why =
        !runtimeVariable || !*runtimeVariable
            ? "XDG_RUNTIME_DIR is not set"
            : "XDG_RUNTIME_DIR (" + std::string(runtimeVariable) + ") is not the user's alone";
    // The user id in the name keeps users of one temporary folder apart. A failed mkdir is not
    // checked because the folder may exist from an earlier run; the check after it decides.
    fs::path shared = temp / ("purrmanorix-" + std::to_string(::getuid()));
    ::mkdir(shared.c_str(), 0700);
    if (privateFolder(shared))
        return {shared, why + "; using " + shared.string()};
    // Someone else made it first, or it is open to others: a folder in the user's own cache folder
    // cannot have been made by another user.
    if (cache && cache->is_absolute()) {
        fs::path own = *cache / "Purrmanorix" / "runtime";
        std::error_code ec;
        fs::create_directories(own.parent_path(), ec);
        ::mkdir(own.c_str(), 0700);
        struct stat st {};
        // chmod follows links, so it runs only once lstat has shown a real folder of this user. It
        // narrows a folder that already existed with wider rights.
        if (::lstat(own.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
            ::chmod(own.c_str(), 0700);
        if (privateFolder(own))
            return {own, why + " and " + shared.string() + " is not the user's alone; using " + own.string()};
    }
    return {std::nullopt, why + " and " + shared.string() + " is not the user's alone"};
}

std::optional<fs::path> SingleInstance::runtimeDirectory() {
    auto choice =
        chooseRuntimeDirectory(std::getenv("XDG_RUNTIME_DIR"), fs::temp_directory_path(), cacheHome());
    // The choice is made anew on each call, but its note is logged once per process.
    static std::once_flag said;
    if (!choice.note.empty())
        std::call_once(said, [&] {
            if (choice.folder)
                log::info("runtime folder: " + choice.note);
            else
                log::warn("runtime folder: none: " + choice.note);
        });
    return choice.folder;
}

std::string SingleInstance::displayKey(std::string_view display) {
    // "host:1.0" and "host:1" are one display with two screens: the screen is left out.
    if (auto colon = display.rfind(':'); colon != std::string_view::npos) {
        // The dot is looked for after the last colon, so dots in a host name stay: "a.b:1.0"
        // becomes "a.b:1" and then the key "a_b_1".
        if (auto dot = display.find('.', colon); dot != std::string_view::npos)
            display = display.substr(0, dot);
    }
    if (display.starts_with(':'))
        display.remove_prefix(1); // ":0" -> "0"
    std::string key;
    for (char c : display) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        key += plain ? c : '_';
    }
    return key.empty() ? "none" : key;
}

SingleInstance::Claim SingleInstance::claim() {
    sockaddr_un addr{};
    if (socket_.empty() || !fillAddress(addr, socket_)) {
        log::warn("no runtime folder for the one-instance check; starting without it");
        return Claim::unchecked;
    }
    // O_CLOEXEC matters for the lock: a program started from this one would otherwise inherit the
    // descriptor and keep the lock held after this one ends.
    lockFd_ = ::open(lock_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        log::warn("cannot open " + lock_.string() + ": " + std::strerror(errno) +
                  "; starting without the one-instance check");
        return Claim::unchecked;
    }
    // The kernel drops the lock when its holder ends, even by a crash, so a leftover lock file
    // blocks nobody. The lock is taken before the old socket file is removed, since that file
    // could otherwise be a running instance's.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
        // Whatever socket file is here belongs to a program that is gone.
        ::unlink(socket_.c_str());
        listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listenFd_, 8) != 0) {
            log::warn("cannot listen on " + socket_.string() + ": " + std::strerror(errno) +
                      "; later starts cannot reach this one");
            if (listenFd_ >= 0)
                ::close(listenFd_);
            listenFd_ = -1;
        }
        // Holding the lock is what makes this the first instance, even when the socket could not
        // be set up.
        return Claim::first;
    }
    ::close(lockFd_);
    lockFd_ = -1;

    // The running instance may still be setting up its socket: try for about a second.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    do {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            // Late connections still get time for an answer: with 50 ms left of the second, the
            // wait is 200 ms.
            bool ok = writeAll(fd, reopenMessage) && readLine(fd, std::max(200, int(left.count()))) == "ok";
            ::close(fd);
            return ok ? Claim::handedOver : Claim::unanswered;
        }
        ::close(fd);
        ::usleep(20 * 1000);
    } while (std::chrono::steady_clock::now() < until);
    return Claim::unanswered;
}

void SingleInstance::serve(std::function<void()> onReopen) {
    // The pipe is created last, so a call without a listening socket, or with the thread already
    // running, leaves the existing pipe alone.
    if (listenFd_ < 0 || thread_.joinable() || ::pipe2(stopPipe_, O_CLOEXEC) != 0)
        return;
    // Set before the thread starts, because the thread reads it without a lock.
    onReopen_ = std::move(onReopen);
    thread_ = std::thread([this] {
        for (;;) {
            pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            int r = ::poll(p, 2, -1);
            if (r < 0 && errno == EINTR)
                continue;
            // Stopping is checked before new connections, so waiting clients cannot delay it.
            if (r < 0 || p[1].revents != 0)
                return;
            if (p[0].revents & POLLIN) {
                int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    answer(fd);
                    ::close(fd);
                }
            }
        }
    });
}

void SingleInstance::answer(int fd) {
    // Only this user's own programs may ask (the folder is private already; the peer is checked too).
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid())
        return;
    // Clients are answered one at a time on the serving thread, so a silent one holds up the
    // others, and a stop, for at most half a second here.
    auto line = readLine(fd, 500);
    if (line != "reopen")
        return;
    // The reply goes out before the callback runs, so a slow callback does not let the other start
    // time out. The callback runs on the serving thread, not on the one that called serve.
    writeAll(fd, okMessage);
    if (onReopen_)
        onReopen_();
}

} // namespace px
