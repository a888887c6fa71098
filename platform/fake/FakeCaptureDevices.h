#pragma once
#include "platform/CaptureDevices.h"

namespace px {

// Scripted devices; counts how often each kind was asked.
class FakeCaptureDevices final : public CaptureDevices {
  public:
    bool cameraInUse() override {
        ++cameraAsks;
        return camera;
    }
    bool microphoneInUse() override {
        ++microphoneAsks;
        return microphone;
    }

    bool camera = false;
    bool microphone = false;
    int cameraAsks = 0;
    int microphoneAsks = 0;
};

} // namespace px
