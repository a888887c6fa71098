/*
 * Keeps an account service answering on one Unix socket, from a single background thread that
 * ensure() starts and stop() ends. run() loops: it uses a service that already answers, else forks
 * one, waits for its listening line, watches it until it ends, then pauses and begins again. Each
 * blocking wait on that thread also polls the wake pipe, which is how stop() gets through. Other
 * threads see the outcome through the status in Keeper, which publish() changes under the mutex
 * before it wakes await() and calls the listener.
 */
#include "platform/linux/LocalService.h"

#include "kit/core/HomeFolder.h"
#include "kit/core/Log.h"
#include "platform/linux/SingleInstance.h"

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace px {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Phase = OwnServiceStatus::Phase;

// The mutex guards what other threads read or set: status, stopping, ownInUse and onChange. The
// process fields from pid on are used without it, so only code on the keeping thread may touch
// them.
struct LocalService::Keeper {
    mutable std::mutex mutex;
    std::condition_variable changed;
    OwnServiceStatus status;
    bool stopping = false;
    bool ownInUse = false;
    std::function<void()> onChange;
    std::thread thread;
    // stop() writes one byte to [1] and the waits poll [0]. The byte is never read, so the pipe
    // stays readable and later waits return at once too.
    int wake[2] = {-1, -1};
    // The service this program started, while it runs (the keeping thread's alone).
    pid_t pid = -1;
    // How the last started service ended; start() empties both and reap() fills at most one.
    std::optional<int> endSignal, endStatus;
    // A handle that turns readable when the process ends. It is -1 when the kernel gives none, and
    // the waits then fall back to looking at intervals.
    int pidfd = -1;
    int out = -1;       // its standard output, until it said it listens
    int execError = -1; // carries errno when the program could not be run
};

namespace {

// Resetting to -1 makes a second close do nothing, and poll() skips a negative descriptor, so
// closed ones can stay in the poll arrays.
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

// Shortest form without trailing zeros: 500 ms gives "0.5 s" and 60000 ms gives "60 s".
std::string secondsText(std::chrono::milliseconds d) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, double(d.count()) / 1000.0, std::chars_format::general);
    return std::string(buf, r.ptr) + " s";
}

// Called through syscall() by number, so no C library wrapper is needed. A pid of 0, which
// listenerPid() gives for "unknown", ends here as -1, as does a refusal by the kernel.
int openPidfd(pid_t pid) {
    if (pid <= 0)
        return -1;
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

// Builds a fresh status, so whatever is not passed is cleared from the one before. The pause is
// turned into seconds: 500 ms is stored as 0.5.
OwnServiceStatus statusOf(Phase phase, std::string reason = {}, std::optional<int> signal = std::nullopt,
                          std::optional<int> exitStatus = std::nullopt, milliseconds pause = {},
                          int failures = 0) {
    OwnServiceStatus s;
    s.phase = phase;
    s.reason = std::move(reason);
    s.signal = signal;
    s.exitStatus = exitStatus;
    s.pause = double(pause.count()) / 1000.0;
    s.failures = failures;
    return s;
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
    // The path must fit with its closing zero byte, so one exactly as long as sun_path is refused
    // instead of being cut to a different path.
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

pid_t LocalService::listenerPid(const fs::path& socket) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string& s = socket.native();
    if (s.size() >= sizeof addr.sun_path)
        return 0;
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    pid_t pid = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        ucred cred{};
        socklen_t len = sizeof cred;
        // For a connected Unix socket the kernel reports the credentials taken when the other side
        // called listen(), so this names the listener without a word from it.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0)
            pid = cred.pid;
    }
    ::close(fd);
    return pid;
}

std::optional<fs::path> LocalService::findProgram(const fs::path& besideFolder, const std::string& path) {
    auto runnable = [](const fs::path& p) {
        struct stat st {};
        // A folder can carry the execute bit too, so the regular file test is needed beside
        // access().
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
    };
    if (!besideFolder.empty() && runnable(besideFolder / programName))
        return besideFolder / programName;
    std::size_t from = 0;
    // The <= lets the last entry through, also an empty one after a closing colon. For
    // "/usr/bin:/bin" the entries start at 0 and 9; then from becomes 14, past the length of 13,
    // and the loop ends.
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

// With the default timing, 1 failure gives 500 ms, 2 give 1000 and 3 give 2000. The eighth would
// be 64000 and is cut to 60000. Doubling stops once the longest pause is reached, so a large count
// cannot overflow.
std::chrono::milliseconds LocalService::pauseAfter(int failures, const Timing& timing) {
    auto pause = timing.firstPause;
    for (int i = 1; i < failures && pause < timing.longestPause; ++i)
        pause *= 2;
    return std::min(pause, timing.longestPause);
}

LocalService::LocalService(fs::path socket, fs::path database)
    : LocalService(std::move(socket), std::move(database), Timing{}) {}

LocalService::LocalService(fs::path socket, fs::path database, Timing timing)
    : socket_(std::move(socket)), database_(std::move(database)), timing_(timing),
      keeper_(std::make_unique<Keeper>()) {}

LocalService::~LocalService() {
    stop();
}

void LocalService::onChange(std::function<void()> changed) {
    std::lock_guard lock(keeper_->mutex);
    keeper_->onChange = std::move(changed);
}

OwnServiceStatus LocalService::status() const {
    std::lock_guard lock(keeper_->mutex);
    return keeper_->status;
}

bool LocalService::startedHere() const {
    std::lock_guard lock(keeper_->mutex);
    return keeper_->ownInUse;
}

// Publishing an equal status does nothing. The listener is copied under the lock but called after
// its release, so it can call status() or startedHere() without a deadlock.
void LocalService::publish(OwnServiceStatus status) {
    auto& k = *keeper_;
    std::function<void()> changed;
    {
        std::lock_guard lock(k.mutex);
        if (status == k.status)
            return;
        k.status = std::move(status);
        changed = k.onChange;
    }
    k.changed.notify_all();
    if (changed)
        changed();
}

void LocalService::ensure(const std::optional<fs::path>& program) {
    auto& k = *keeper_;
    std::lock_guard lock(k.mutex);
    // A second call, or one after stop(), changes nothing: there is one keeping thread per object
    // and it is not started again.
    if (k.thread.joinable() || k.stopping)
        return;
    // Set before the thread exists, so run() can read program_ without the lock.
    program_ = program;
    // Non-blocking, so the write in stop() cannot hang while it holds the mutex.
    if (::pipe2(k.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        log::warn(std::string("account service: cannot keep ") + programName + ": " + std::strerror(errno));
        k.status.phase = Phase::failed;
        return;
    }
    // The started service ends with this thread, also when the program is killed: the thread lives
    // until stop().
    k.thread = std::thread([this] { run(); });
}

bool LocalService::await(milliseconds limit) {
    auto& k = *keeper_;
    std::unique_lock lock(k.mutex);
    k.changed.wait_for(lock, limit, [&] {
        // Without a thread nothing would change the status, so a wait before ensure() or after a
        // failed pipe ends at once.
        if (k.stopping || !k.thread.joinable())
            return true;
        auto phase = k.status.phase;
        // A slow start and a service that went away are waited for (it is started again); a start
        // that failed is reported at once.
        return phase == Phase::answering || phase == Phase::missing || phase == Phase::failed;
    });
    // Read again under the same lock, so a wait that ran out of time or was cut short by stop()
    // reports the phase as it is now.
    return k.status.phase == Phase::answering;
}

// Sets the flag first and then wakes the thread, so a thread roused by the pipe finds stopping
// set. Calling it again is harmless: the wake ends are -1 and no thread is left to join, which is
// what the destructor relies on after an explicit stop().
void LocalService::stop() {
    auto& k = *keeper_;
    {
        std::lock_guard lock(k.mutex);
        k.stopping = true;
        if (k.wake[1] >= 0) {
            char c = 0;
            [[maybe_unused]] auto n = ::write(k.wake[1], &c, 1);
        }
    }
    k.changed.notify_all();
    // A thread cannot join itself, so a call made from the listener, which runs on the keeping
    // thread, skips the join.
    if (k.thread.joinable() && k.thread.get_id() != std::this_thread::get_id())
        k.thread.join();
    closeFd(k.wake[0]);
    closeFd(k.wake[1]);
}

bool LocalService::rest(milliseconds pause) {
    auto& k = *keeper_;
    const auto until = std::chrono::steady_clock::now() + pause;
    for (;;) {
        // Worked out anew on each turn, so a signal that interrupts poll() does not lengthen the
        // pause. Less than a whole millisecond left rounds down to 0 and counts as done.
        auto left = std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd p{k.wake[0], POLLIN, 0};
        int r = ::poll(&p, 1, int(left.count()));
        if (r > 0)
            return false;
        if (r < 0 && errno != EINTR)
            return true;
    }
}

// Body of the keeping thread. `failures` counts ends in a row and sets the next pause; each
// `break` means the keeping stops and leads to endOwn() below the loop.
void LocalService::run() {
    auto& k = *keeper_;
    int failures = 0;
    milliseconds pause{0};
    const std::string prog = program_ ? program_->string() : std::string(programName);
    for (;;) {
        if (pause.count() > 0 && !rest(pause))
            break;
        {
            // A turn with no pause does not poll the wake pipe, so the flag is looked at here
            // before anything is started.
            std::lock_guard lock(k.mutex);
            if (k.stopping)
                break;
        }
        // Asked on each turn before a start, so a service that came up during the pause is used
        // instead of being rivalled by a second one.
        if (answers(socket_)) {
            log::info("account service: using the one that runs on " + socket_.string());
            publish(statusOf(Phase::answering));
            if (!watchOther())
                break;
            // Its program ended it, or it died: this program carries on with one of its own.
            pause = timing_.firstPause;
            log::warn("account service: the one on " + socket_.string() +
                      " went away; starting one here in " + secondsText(pause));
            publish(statusOf(Phase::away, "it went away", std::nullopt, std::nullopt, pause));
            continue;
        }
        if (!program_) {
            log::warn(std::string("account service: cannot start ") + programName +
                      ": not found beside the program nor on PATH");
            publish(statusOf(Phase::missing, "not found"));
            // Nothing to start; the program goes on without a service.
            while (rest(milliseconds(3'600'000)))
                ;
            break;
        }
        std::string reason;
        {
            // What happened before stays said while the service starts again.
            auto s = status();
            s.phase = Phase::starting;
            publish(std::move(s));
        }
        const auto started = std::chrono::steady_clock::now();
        // awaitListening() runs only if the fork worked; either one leaves its cause in `reason`.
        bool listening = start(reason) && awaitListening(reason);
        {
            // Must come before the failure branch: awaitListening() also returns false when stop()
            // woke it, and that is no failed start. The child may still run then, and endOwn()
            // ends it.
            std::lock_guard lock(k.mutex);
            if (k.stopping)
                break;
        }
        if (!listening) {
            // Another program of the user may have started one at the same moment and won.
            if (answers(socket_)) {
                // No pause and no failure counted: the next turn finds the other service answering
                // and watches it.
                pause = milliseconds(0);
                continue;
            }
            ++failures;
            pause = pauseAfter(failures, timing_);
            log::warn("account service: cannot start " + prog + ": " + reason + "; trying again in " +
                      secondsText(pause));
            // endSignal and endStatus are both empty when the program could not be run at all;
            // `reason` alone tells why.
            publish(statusOf(Phase::failed, reason, k.endSignal, k.endStatus, pause, failures));
            continue;
        }
        const auto took =
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
        log::info("account service: started " + prog + " on " + socket_.string() +
                  (took > timing_.patience ? " after " + secondsText(took) : std::string()));
        {
            // Set before the status goes out, so a listener told of `answering` already gets true
            // from startedHere(). It is cleared before `away` goes out for the same reason.
            std::lock_guard lock(k.mutex);
            k.ownInUse = true;
        }
        publish(statusOf(Phase::answering));
        const auto answering = std::chrono::steady_clock::now();
        reason.clear();
        bool ended = watchOwn(reason);
        {
            std::lock_guard lock(k.mutex);
            k.ownInUse = false;
        }
        if (!ended)
            break;
        // With default timing, a service that answered for a minute drops the count to 0, and the
        // step below makes it 1: a 500 ms pause. After 3 failures, one that ended sooner makes it
        // 4: 4000 ms.
        if (std::chrono::steady_clock::now() - answering >= timing_.settled)
            failures = 0;
        ++failures;
        pause = pauseAfter(failures, timing_);
        log::warn("account service: " + prog + " went away: " + reason + "; starting it again in " +
                  secondsText(pause));
        publish(statusOf(Phase::away, reason, k.endSignal, k.endStatus, pause, failures));
    }
    // Does nothing when the service has already been reaped, since its pid is then -1.
    endOwn();
    std::lock_guard lock(k.mutex);
    k.ownInUse = false;
}

// Forks and runs the service with two pipes back: `out` carries its standard output, and `err`
// carries errno if the exec fails. True only means the fork worked; a failed exec shows up later,
// in reap().
bool LocalService::start(std::string& reason) {
    auto& k = *keeper_;
    k.endSignal.reset();
    k.endStatus.reset();
    // Prepared before the fork: the child only calls what is safe between fork and exec.
    const std::string prog = program_->string(), sock = socket_.string(), db = database_.string();
    // The array points into the three strings above, which must outlive the exec. execv() takes
    // non-const pointers, hence the casts.
    std::vector<char*> argv{const_cast<char*>(prog.c_str()), const_cast<char*>("--socket"),
                            const_cast<char*>(sock.c_str()), const_cast<char*>("--db"),
                            const_cast<char*>(db.c_str()),   nullptr};
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    // Close-on-exec matters here: a successful exec closes the child's write end, so the reader
    // gets end of file instead of an errno.
    if (::pipe2(err, O_CLOEXEC) != 0) {
        reason = std::strerror(errno);
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        // The service ends with the program, also when the program is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before prctl() took effect, and then no death signal would
        // come. A changed parent pid shows that case.
        if (::getppid() != parent)
            _exit(0);
        // A process group of its own: a Ctrl-C in the program's terminal reaches the program
        // alone, which tells the service the pets' departures before it stops it.
        ::setpgid(0, 0);
        ::dup2(out[1], STDOUT_FILENO);
        // The signal mask is inherited through fork and exec, so one blocked in this thread would
        // stay blocked in the service, SIGTERM included.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(argv[0], argv.data());
        int e = errno;
        [[maybe_unused]] auto n = ::write(err[1], &e, sizeof e);
        // _exit() skips the exit handlers and stream buffers copied from the program, which are
        // not the child's to run or flush.
        _exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The write ends are closed on this side first; while the program held them, the read ends
    // would never report end of file.
    if (pid < 0) {
        reason = std::strerror(errno);
        ::close(out[0]);
        ::close(err[0]);
        return false;
    }
    // Also from this side, so no signal to the terminal's group can reach it before its exec.
    ::setpgid(pid, pid);
    k.pid = pid;
    k.out = out[0];
    k.execError = err[0];
    k.pidfd = openPidfd(pid);
    return true;
}

void LocalService::reap(int status, std::string& reason) {
    auto& k = *keeper_;
    int e = 0;
    // The child has ended, so this read does not wait: it gives a whole errno if the exec failed,
    // else end of file. In the first case the exit status 127 is left out of the report, as it
    // says nothing about the service itself.
    if (k.execError >= 0 && ::read(k.execError, &e, sizeof e) == sizeof e) {
        reason = std::strerror(e);
    } else {
        reason = exitText(status);
        if (WIFSIGNALED(status))
            k.endSignal = WTERMSIG(status);
        else if (WIFEXITED(status))
            k.endStatus = WEXITSTATUS(status);
    }
    // Once waited for, the number may go to another process, so it must not be signalled again.
    k.pid = -1;
    closeFd(k.out);
    closeFd(k.execError);
    closeFd(k.pidfd);
}

bool LocalService::awaitListening(std::string& reason) {
    auto& k = *keeper_;
    const auto until = std::chrono::steady_clock::now() + timing_.patience;
    bool toldSlow = false;
    std::string pending;
    for (;;) {
        int timeout = -1;
        // Waits for what is left of the patience, never below 0, since a negative timeout would
        // wait forever. That is wanted only once the slowness has been told.
        if (!toldSlow)
            timeout = int(std::max<long long>(
                0,
                std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now()).count()));
        // Without a handle on the process, its end is looked for now and then.
        if (k.pidfd < 0)
            timeout = timeout < 0 ? 200 : std::min(timeout, 200);
        pollfd p[3] = {{k.wake[0], POLLIN, 0}, {k.out, POLLIN, 0}, {k.pidfd, POLLIN, 0}};
        int r = ::poll(p, 3, timeout);
        if (r < 0 && errno != EINTR) {
            reason = std::strerror(errno);
            return false;
        }
        // `reason` stays empty here; the caller looks at the stopping flag before it uses it.
        if (r > 0 && p[0].revents)
            return false;
        if (r > 0 && p[1].revents) {
            char buf[256];
            ssize_t n = ::read(k.out, buf, sizeof buf);
            if (n > 0) {
                // Gathered across reads, because the line may arrive in pieces. The trim keeps the
                // last 256 bytes, so a half-read marker survives while a talkative program cannot
                // grow the buffer without end.
                pending.append(buf, std::size_t(n));
                // "px-service: listening on unix:PATH" comes once the socket takes connections.
                if (pending.find("listening on") != std::string::npos) {
                    // With the errno pipe closed, a later reap() describes the end by exit status
                    // or signal.
                    closeFd(k.out);
                    closeFd(k.execError);
                    return true;
                }
                if (pending.size() > 4096)
                    pending.erase(0, pending.size() - 256);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // It closed its output: its end follows.
                closeFd(k.out);
            }
        }
        int how = 0;
        // Output is read before the end is looked at, so a last line is not lost on a process that
        // ends right after it. WNOHANG keeps a wrong guess from blocking.
        if ((r > 0 && p[2].revents) || k.pidfd < 0 || k.out < 0) {
            if (::waitpid(k.pid, &how, WNOHANG) == k.pid) {
                reap(how, reason);
                return false;
            }
        }
        if (!toldSlow && std::chrono::steady_clock::now() >= until) {
            // Said once; the service is still used as soon as it answers.
            toldSlow = true;
            log::warn("account service: " + program_->string() + " has not answered on " + socket_.string() +
                      " within " + secondsText(timing_.patience) + "; still waiting for it");
            // Only the phase changes, so details of an earlier failure stay in the status. await()
            // goes on waiting through `slow`.
            auto now = status();
            now.phase = Phase::slow;
            publish(std::move(now));
        }
    }
}

bool LocalService::watchOwn(std::string& reason) {
    auto& k = *keeper_;
    for (;;) {
        pollfd p[2] = {{k.wake[0], POLLIN, 0}, {k.pidfd, POLLIN, 0}};
        // The handle makes this wait open-ended; without one, waitpid() is asked every half
        // second.
        int r = ::poll(p, 2, k.pidfd >= 0 ? -1 : 500);
        if (r < 0 && errno == EINTR)
            continue;
        if (r > 0 && p[0].revents)
            return false;
        int status = 0;
        pid_t w = ::waitpid(k.pid, &status, WNOHANG);
        if (w == k.pid) {
            reap(status, reason);
            return true;
        }
        // No such child is left to wait for, so its exit status cannot be known and the reason
        // stays general.
        if (w < 0 && errno == ECHILD) {
            reason = "it ended";
            k.pid = -1;
            closeFd(k.pidfd);
            return true;
        }
    }
}

bool LocalService::watchOther() {
    auto& k = *keeper_;
    const pid_t pid = listenerPid(socket_);
    int fd = openPidfd(pid);
    // The one that answered may have ended before its handle was taken, and its number gone to
    // another process: only a handle on the process that still listens counts.
    if (fd >= 0 && listenerPid(socket_) != pid)
        closeFd(fd);
    for (;;) {
        pollfd p[2] = {{k.wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
        int r = ::poll(p, 2, fd >= 0 ? -1 : int(timing_.recheck.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r > 0 && p[0].revents) {
            closeFd(fd);
            return false;
        }
        // With a handle, its readiness means the process ended. Without one, a fresh connection is
        // tried after each recheck time, 2 seconds by default.
        if (fd >= 0 ? r > 0 && p[1].revents : !answers(socket_)) {
            closeFd(fd);
            return true;
        }
    }
}

void LocalService::endOwn() {
    auto& k = *keeper_;
    // This guard is vital: kill() with 0 signals the program's own process group, and with -1
    // every process it may signal.
    if (k.pid <= 0)
        return;
    ::kill(k.pid, SIGTERM);
    int status = 0;
    bool ended = false;
    // A service that does not end within three seconds is killed; its database survives that.
    for (int i = 0; i < 300 && !ended; ++i) {
        if (::waitpid(k.pid, &status, WNOHANG) == k.pid)
            ended = true;
        else
            ::usleep(10'000);
    }
    // SIGKILL cannot be caught or ignored, so this wait may block; it also clears the zombie.
    if (!ended) {
        ::kill(k.pid, SIGKILL);
        ::waitpid(k.pid, &status, 0);
    }
    log::info("account service: stopped " + program_->string());
    k.pid = -1;
    closeFd(k.out);
    closeFd(k.execError);
    closeFd(k.pidfd);
}

} // namespace px
