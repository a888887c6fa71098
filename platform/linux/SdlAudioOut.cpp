#include "platform/linux/SdlAudioOut.h"
#include "kit/core/Log.h"

#include <SDL2/SDL.h>

#include <dlfcn.h>
#include <string>

namespace px {

namespace {
constexpr int channels = 2;
constexpr auto retryAfter = std::chrono::seconds(30);

// ALSA prints its own lines ("ALSA lib …") to standard error for every card it cannot open, and
// SDL asks it several times: a machine without a sound card started with eight of them before our
// one line that says so. Its error handler is the library's own setting; SDL loads the same
// library, so a quiet handler set here holds for SDL's calls too. Nothing changes when the library
// is not installed.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
    static const bool done = [] {
        void* lib = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(::dlsym(lib, "snd_lib_error_set_handler")))
            set(&quietAlsaError);
        // Kept loaded: the handler must stay the library's for as long as the process runs.
        return true;
    }();
    (void)done;
}
} // namespace

SdlAudioOut::~SdlAudioOut() {
    close();
    if (initialised_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOut::open() {
    if (device_ != 0)
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (failedAt_ && now - *failedAt_ < retryAfter)
        return false;
    auto failed = [&](const std::string& why) {
        failedAt_ = now;
        if (!loggedFailure_)
            log::warn("audio: no sound output (" + why + "); the pets stay silent");
        loggedFailure_ = true;
        return false;
    };
    if (!initialised_) {
        silenceAlsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return failed(SDL_GetError());
        initialised_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = channels;
    want.samples = 1024;
    want.callback = &SdlAudioOut::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts our format to the device's.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0)
        return failed(SDL_GetError());
    failedAt_.reset();
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && std::string(driver) == "dummy" && !loggedDummy_)
        log::info("audio: SDL's dummy driver, sounds play silently");
    loggedDummy_ = true;
    return true;
}

void SdlAudioOut::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    running_ = false;
}

bool SdlAudioOut::start() {
    // A device that went away (unplugged, sound server gone) is opened anew.
    if (device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED)
        close();
    if (!open())
        return false;
    SDL_PauseAudioDevice(device_, 0);
    running_ = true;
    return true;
}

void SdlAudioOut::stop() {
    // Closed, not paused: a paused device's thread still wakes for every buffer, which is most of
    // what a quiet desktop would cost. The audio subsystem goes too: its device watch wakes ten
    // times a second and reads the sound configuration anew every few seconds. The next sound
    // opens both again.
    close();
    if (initialised_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initialised_ = false;
    }
}

void SdlAudioOut::lock() {
    if (device_ != 0)
        SDL_LockAudioDevice(device_);
}

void SdlAudioOut::unlock() {
    if (device_ != 0)
        SDL_UnlockAudioDevice(device_);
}

void SdlAudioOut::fill(void* self, Uint8* stream, int bytes) {
    auto* out = static_cast<SdlAudioOut*>(self);
    const auto frames = std::size_t(bytes) / (sizeof(float) * channels);
    out->render(reinterpret_cast<float*>(stream), frames, channels);
}

} // namespace px
