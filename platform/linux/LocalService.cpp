#include "platform/linux/LocalService.h"

#include "kit/core/HomeFolder.h"
#include "kit/core/Log.h"
#include "platform/linux/SingleInstance.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace px {

namespace fs = std::filesystem;

struct LocalService::Waiting {
    std::mutex mutex;
    std::optional<bool> answered; // decided once
    int out = -1;                 // the service's standard output, until it said it listens
    int execError = -1;           // carries errno when the program could not be run
    std::string pending;          // what came of the current line so far
};

namespace {

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::string exitText(int status) {
    if (WIFEXITED(status))
        return "it ended with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("it ended on signal ") + std::to_string(WTERMSIG(status));
    return "it ended";
}

} // namespace

std::optional<fs::path> LocalService::socketPath() {
    auto runtime = SingleInstance::runtimeDirectory();
    if (!runtime)
        return std::nullopt;
    return *runtime / "purrmanorix" / "service.sock";
}

std::optional<fs::path> LocalService::databasePath() {
    auto data = dataHome();
    if (!data)
        return std::nullopt;
    return *data / "Purrmanorix" / "service.sqlite";
}

bool LocalService::answers(const fs::path& socket) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string& s = socket.native();
    if (s.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

std::optional<fs::path> LocalService::findProgram(const fs::path& besideFolder, const std::string& path) {
    auto runnable = [](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
    };
    if (!besideFolder.empty() && runnable(besideFolder / programName))
        return besideFolder / programName;
    std::size_t from = 0;
    while (from <= path.size()) {
        auto to = path.find(':', from);
        if (to == std::string::npos)
            to = path.size();
        auto dir = path.substr(from, to - from);
        // Only absolute folders: an empty or relative entry would mean the current folder.
        if (!dir.empty() && dir.front() == '/' && runnable(fs::path(dir) / programName))
            return fs::path(dir) / programName;
        from = to + 1;
    }
    return std::nullopt;
}

LocalService::LocalService(fs::path socket, fs::path database)
    : socket_(std::move(socket)), database_(std::move(database)), waiting_(std::make_unique<Waiting>()) {}

LocalService::~LocalService() {
    stop();
    closeFd(waiting_->out);
    closeFd(waiting_->execError);
}

void LocalService::ensure(const std::optional<fs::path>& program) {
    std::lock_guard lock(waiting_->mutex);
    if (waiting_->answered || pid_ > 0)
        return;
    if (answers(socket_)) {
        log::info("account service: using the one that runs on " + socket_.string());
        waiting_->answered = true;
        return;
    }
    if (!program) {
        log::warn(std::string("account service: cannot start ") + programName +
                  ": not found beside the program nor on PATH");
        waiting_->answered = false;
        return;
    }
    program_ = *program;
    // Prepared before the fork: the child only calls what is safe between fork and exec.
    const std::string prog = program_.string(), sock = socket_.string(), db = database_.string();
    std::vector<char*> argv{const_cast<char*>(prog.c_str()), const_cast<char*>("--socket"),
                            const_cast<char*>(sock.c_str()), const_cast<char*>("--db"),
                            const_cast<char*>(db.c_str()),   nullptr};
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        log::warn("account service: cannot start " + prog + ": " + std::strerror(errno));
        waiting_->answered = false;
        return;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        log::warn("account service: cannot start " + prog + ": " + std::strerror(errno));
        ::close(out[0]);
        ::close(out[1]);
        waiting_->answered = false;
        return;
    }
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        // The service ends with the program, also when the program is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            _exit(0);
        ::dup2(out[1], STDOUT_FILENO);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(argv[0], argv.data());
        int e = errno;
        [[maybe_unused]] auto n = ::write(err[1], &e, sizeof e);
        _exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        log::warn("account service: cannot start " + prog + ": " + std::strerror(errno));
        ::close(out[0]);
        ::close(err[0]);
        waiting_->answered = false;
        return;
    }
    pid_ = pid;
    waiting_->out = out[0];
    waiting_->execError = err[0];
}

bool LocalService::await(std::chrono::milliseconds limit) {
    std::lock_guard lock(waiting_->mutex);
    auto& w = *waiting_;
    if (w.answered)
        return *w.answered;
    if (w.out < 0)
        return false;
    const auto until = std::chrono::steady_clock::now() + limit;
    std::string reason;
    bool ready = false;
    for (;;) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            reason = "it did not answer within " + std::to_string(limit.count()) + " ms";
            break;
        }
        pollfd p{w.out, POLLIN, 0};
        int r = ::poll(&p, 1, int(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            reason = std::strerror(errno);
            break;
        }
        if (r == 0)
            continue;
        char buf[256];
        ssize_t n = ::read(w.out, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0) {
            w.pending.append(buf, std::size_t(n));
            // "px-service: listening on unix:PATH" comes once the socket takes connections.
            if (w.pending.find("listening on") != std::string::npos) {
                ready = true;
                break;
            }
            if (w.pending.size() > 4096)
                w.pending.erase(0, w.pending.size() - 256);
            continue;
        }
        // The service ended before it listened: it could not be run, or said why on its error
        // output (which is the program's own).
        int e = 0;
        if (::read(w.execError, &e, sizeof e) == sizeof e) {
            reason = std::strerror(e);
        } else {
            int status = 0;
            reason = ::waitpid(pid_, &status, 0) == pid_ ? exitText(status) : "it ended";
        }
        pid_ = -1;
        break;
    }
    closeFd(w.out);
    closeFd(w.execError);
    w.answered = ready;
    if (ready)
        log::info("account service: started " + program_.string() + " on " + socket_.string());
    else
        log::warn("account service: cannot start " + program_.string() + ": " + reason);
    return ready;
}

void LocalService::stop() {
    std::lock_guard lock(waiting_->mutex);
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // A service that does not end within three seconds is killed; its database survives that.
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        ::usleep(10'000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

} // namespace px
