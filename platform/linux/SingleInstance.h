#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace px {

// One running program per user and display. The first start holds a lock file and listens on a
// local socket beside it in the user's runtime folder; a later start finds the lock taken, sends
// "reopen" through the socket and ends. The lock dies with its process, however that ends, so a
// socket file left behind by a killed program never blocks the next start.
class SingleInstance {
  public:
    enum class Claim {
        first,      // this process is the instance (and answers later starts when it can)
        handedOver, // another instance runs and has been asked to reopen
        unanswered, // another instance holds the lock but did not take the message
        unchecked,  // no runtime folder to meet in: this process runs without the check
    };

    SingleInstance(std::filesystem::path runtimeDir, std::string_view display);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Becomes the instance, or hands "reopen" to the one that runs (waiting at most about a second
    // for it to answer).
    Claim claim();
    // After a claim that made this process the instance: answers later starts on a helper thread;
    // `onReopen` runs there once per "reopen" received.
    void serve(std::function<void()> onReopen);
    // Stops answering (before what `onReopen` reaches goes away). The claim holds until destruction.
    void stopServing();

    // $XDG_RUNTIME_DIR; without it (or when others may write to it) a private folder of the user's
    // under /tmp; when another user made that one first (or opened it to others), a folder in the
    // user's own cache folder, which no other user can have made. A fallback is logged once.
    // Absent when none is usable.
    static std::optional<std::filesystem::path> runtimeDirectory();
    struct RuntimeChoice {
        std::optional<std::filesystem::path> folder;
        std::string note; // what the log says of a fallback; empty for $XDG_RUNTIME_DIR
    };
    // The choice above, for the given $XDG_RUNTIME_DIR (null: unset), temporary folder and cache
    // folder; makes the folder it falls back to.
    static RuntimeChoice chooseRuntimeDirectory(const char* runtimeVariable,
                                                const std::filesystem::path& temp,
                                                const std::optional<std::filesystem::path>& cache);
    // The display as it may appear in a file name (":1.0" -> "1"; the screen does not count).
    static std::string displayKey(std::string_view display);

    const std::filesystem::path& socketPath() const { return socket_; }

  private:
    void answer(int fd);
    std::filesystem::path socket_;
    std::filesystem::path lock_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::function<void()> onReopen_;
    std::thread thread_;
};

} // namespace px
