#pragma once
#include "platform/CaptureDevices.h"

#include <optional>
#include <set>
#include <string>
#include <sys/types.h>

namespace px {

// Cameras and microphones as the kernel shows them under /proc:
// - a camera is in use when another process of this user holds a descriptor on a video device
//   (a /proc/<pid>/fd entry that links to one of the /dev/video* nodes);
// - a microphone is in use when an ALSA capture substream reports "state: RUNNING"
//   (/proc/asound/card*/pcm*c/sub*/status).
// Both roots are parameters so that a test runs the backend on a tree of its own.
//
// Walking every process's descriptors costs milliseconds, so it is done only when something
// may have changed: the video nodes are watched (inotify) for opens and closes, the device folder
// for cameras coming and going, and a poll without such news keeps the last answer. Where the
// nodes cannot be watched every poll walks.
class ProcCaptureDevices final : public CaptureDevices {
  public:
    explicit ProcCaptureDevices(std::string procRoot = "/proc", std::string devRoot = "/dev");
    ~ProcCaptureDevices() override;
    ProcCaptureDevices(const ProcCaptureDevices&) = delete;
    ProcCaptureDevices& operator=(const ProcCaptureDevices&) = delete;

    bool cameraInUse() override;
    bool microphoneInUse() override;

    // How often the descriptors were walked (for tests and the benchmark).
    int walks() const { return walks_; }

  private:
    std::set<std::string> videoNodes() const;
    bool walk(const std::set<std::string>& nodes);
    // Reads the pending notifications; true when any came (or nothing is watched).
    bool changed();
    void watch(const std::set<std::string>& nodes);

    std::string proc_;
    std::string dev_;
    uid_t uid_;
    pid_t self_;
    int inotify_ = -1;
    bool watched_ = false;
    std::optional<bool> last_;
    int walks_ = 0;
};

} // namespace px
