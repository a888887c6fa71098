#pragma once
#include "platform/AudioOut.h"

#include <SDL2/SDL_audio.h>

#include <chrono>
#include <optional>

namespace px {

// Sound through an SDL2 audio device: 32-bit float at 44 100 Hz, stereo so that the pets' pan
// is heard (SDL turns it into whatever the device has). The device's callback renders our
// mixer; every change to the nodes takes the device's lock. Without a device, or with SDL's
// dummy driver, the program runs silently; each is logged once.
class SdlAudioOut final : public AudioOut {
  public:
    SdlAudioOut() = default;
    ~SdlAudioOut() override;
    SdlAudioOut(const SdlAudioOut&) = delete;
    SdlAudioOut& operator=(const SdlAudioOut&) = delete;

    // Opens the device, paused. False when no device could be opened.
    bool open();

    bool start() override;
    void stop() override;
    bool running() const override { return running_; }

  protected:
    void lock() override;
    void unlock() override;

  private:
    static void fill(void* self, Uint8* stream, int bytes);
    void close();

    SDL_AudioDeviceID device_ = 0;
    bool initialised_ = false;
    bool running_ = false;
    bool loggedFailure_ = false;
    bool loggedDummy_ = false;
    // A failed open is not tried again at once: each try can make the sound system print
    // its own complaints, and voices are asked for often.
    std::optional<std::chrono::steady_clock::time_point> failedAt_;
};

} // namespace px
