#pragma once
#include "platform/CaptureDevices.h"

#include <string>
#include <sys/types.h>

namespace px {

// Cameras and microphones as the kernel shows them under /proc:
// - a camera is in use when another process of this user holds a descriptor on a video device
//   (a /proc/<pid>/fd entry that links to one of the /dev/video* nodes);
// - a microphone is in use when an ALSA capture substream reports "state: RUNNING"
//   (/proc/asound/card*/pcm*c/sub*/status).
// Both roots are parameters so that a test runs the backend on a tree of its own.
class ProcCaptureDevices final : public CaptureDevices {
  public:
    explicit ProcCaptureDevices(std::string procRoot = "/proc", std::string devRoot = "/dev");

    bool cameraInUse() override;
    bool microphoneInUse() override;

  private:
    std::string proc_;
    std::string dev_;
    uid_t uid_;
    pid_t self_;
};

} // namespace px
