#pragma once
#include "platform/OwnService.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace px {

// The user's own account service (px-service) on this machine, on a Unix socket in the user's
// runtime folder: no other user can reach it or stand in its place. The program keeps it running
// for as long as the program runs: it uses a service that answers there already (another program
// of the user started it), else starts one, and whenever the service in use ends (killed, crashed,
// or stopped by the program that started it) it starts one again, after a pause that grows while
// the starts keep failing. The service it started runs in a process group of its own, so a Ctrl-C
// in the terminal reaches only the program, which stops the service last, in order.
class LocalService {
  public:
    static constexpr const char* programName = "px-service";

    struct Timing {
        // The pause before starting again after the first end; it doubles with each further end
        // in a row, up to `longestPause`.
        std::chrono::milliseconds firstPause{500};
        std::chrono::milliseconds longestPause{60'000};
        // A service that answered this long counts as settled: its end starts the pauses anew.
        std::chrono::milliseconds settled{60'000};
        // How long a start may take before the log says the service does not answer (it is
        // still used as soon as it does).
        std::chrono::milliseconds patience{60'000};
        // How often a service whose end cannot be watched is asked whether it still answers.
        std::chrono::milliseconds recheck{2'000};
    };

    // <runtime folder>/purrmanorix/service.sock; absent without a private runtime folder.
    static std::optional<std::filesystem::path> socketPath();
    // $XDG_DATA_HOME/Purrmanorix/service.sqlite (~/.local/share without XDG_DATA_HOME); absent
    // without a home.
    static std::optional<std::filesystem::path> databasePath();
    // Whether a service answers on the socket (a connection is taken; nothing is sent).
    static bool answers(const std::filesystem::path& socket);
    // The process that listens on the socket, by the credentials of a connection to it; 0 when
    // nothing answers or they are not known.
    static pid_t listenerPid(const std::filesystem::path& socket);
    // px-service beside the program's own executable, else the first executable one on `path`
    // (the PATH variable's form); absent when there is none.
    static std::optional<std::filesystem::path> findProgram(const std::filesystem::path& besideFolder,
                                                            const std::string& path);
    // The pause before the next start after `failures` ends in a row (1 or more).
    static std::chrono::milliseconds pauseAfter(int failures, const Timing& timing);

    LocalService(std::filesystem::path socket, std::filesystem::path database);
    LocalService(std::filesystem::path socket, std::filesystem::path database, Timing timing);
    ~LocalService();
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // Runs on the keeping thread after each change of status(). Set it before ensure().
    void onChange(std::function<void()> changed);
    // From now on keeps a service answering on the socket, starting `program` when none does.
    // Returns at once; the keeping runs on a thread of its own. Called once.
    void ensure(const std::optional<std::filesystem::path>& program);
    // Waits until the service answers, at most `limit`; any thread. Returns at once, false, when
    // there is nothing to start or a start ended before the service answered. Whether it answers.
    bool await(std::chrono::milliseconds limit);
    // Stops keeping the service, and ends the one this program started (only that one).
    void stop();

    OwnServiceStatus status() const;
    const std::filesystem::path& socket() const { return socket_; }
    // Whether the service in use now is the one this program started.
    bool startedHere() const;

  private:
    struct Keeper;
    void run();
    // Starts the program; the child's pid, or why it could not be started.
    bool start(std::string& reason);
    // Waits for the started service to say it listens; false when it ended first (`reason` then
    // says how) or the keeping stops.
    bool awaitListening(std::string& reason);
    // Waits until the started service ends (true, with `reason`) or the keeping stops (false).
    bool watchOwn(std::string& reason);
    // Waits until the service another program started stops answering (true) or the keeping stops.
    bool watchOther();
    // Sleeps `pause` unless the keeping stops first (then false).
    bool rest(std::chrono::milliseconds pause);
    void reap(int status, std::string& reason);
    void endOwn();
    void publish(OwnServiceStatus status);

    std::filesystem::path socket_;
    std::filesystem::path database_;
    Timing timing_;
    std::optional<std::filesystem::path> program_;
    std::unique_ptr<Keeper> keeper_;
};

} // namespace px
