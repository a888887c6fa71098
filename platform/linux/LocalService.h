#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace px {

// The user's own account service (px-service) on this machine, on a Unix socket in the user's
// runtime folder: no other user can reach it or stand in its place. The program starts it when
// nothing answers there, and stops it again when the program ends; a service that answered
// already belongs to someone else's start and is left alone.
class LocalService {
  public:
    static constexpr const char* programName = "px-service";

    // <runtime folder>/purrmanorix/service.sock; absent without a private runtime folder.
    static std::optional<std::filesystem::path> socketPath();
    // $XDG_DATA_HOME/Purrmanorix/service.sqlite (~/.local/share without XDG_DATA_HOME); absent
    // without a home.
    static std::optional<std::filesystem::path> databasePath();
    // Whether a service answers on the socket (a connection is taken; nothing is sent).
    static bool answers(const std::filesystem::path& socket);
    // px-service beside the program's own executable, else the first executable one on `path`
    // (the PATH variable's form); absent when there is none.
    static std::optional<std::filesystem::path> findProgram(const std::filesystem::path& besideFolder,
                                                            const std::string& path);

    LocalService(std::filesystem::path socket, std::filesystem::path database);
    ~LocalService();
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // Starts `program` unless a service answers already. Call it from the thread that lives as
    // long as the process (the started service ends with that thread). Returns at once.
    void ensure(const std::optional<std::filesystem::path>& program);
    // Waits until the service answers or its start has failed, at most `limit`; any thread. Logs
    // the outcome of a start once. Whether a service answers.
    bool await(std::chrono::milliseconds limit);
    // Ends the service this program started (and only that one), waiting for it briefly.
    void stop();

    const std::filesystem::path& socket() const { return socket_; }
    bool startedHere() const { return pid_ > 0; }

  private:
    struct Waiting;
    std::filesystem::path socket_;
    std::filesystem::path database_;
    std::filesystem::path program_;
    pid_t pid_ = -1;
    std::unique_ptr<Waiting> waiting_;
};

} // namespace px
