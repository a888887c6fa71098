#pragma once

namespace px {

// Whether a camera or a microphone is running, taken as a call in progress. A device that cannot
// be asked counts as not running.
class CaptureDevices {
  public:
    virtual ~CaptureDevices() = default;
    // Some other process has a camera open.
    virtual bool cameraInUse() = 0;
    // Some audio input is capturing; outputs never count.
    virtual bool microphoneInUse() = 0;
};

} // namespace px
