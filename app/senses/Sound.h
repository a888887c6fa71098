#pragma once
#include "app/senses/PetSounds.h"
#include "app/senses/VoiceCache.h"
#include "kit/core/MainQueue.h"
#include "platform/AudioOut.h"

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace px {

class AppSettings;
class MediaClock;
class Random;

// The only thing in the program that makes sound. It gives the pets their voices at their own
// pitch, panned to where they stand, spaced out by rate limits and silenced by the mute rules;
// it plays the purrs, the named system sounds and the settings' test meow. All of it goes
// through one audio output with a pool of four voice nodes, started on demand and paused again
// when nothing has sounded for 6 s. Lives on the main thread.
class Sound final : public PetSounds {
  public:
    Sound(const AppSettings& settings, AudioOut& audio, MainQueue& queue, const MediaClock& clock,
          Random& random);
    ~Sound() override;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // The program's player, on the services' audio output (silent when there is none).
    static Sound& shared();

    // Where the roster tells a purr whether its pet is still there, still purring and where it
    // stands; without it a purr lasts as long as it was asked for.
    void setRoster(std::function<std::optional<PurrCheck>(PetId)> lookup) { roster_ = std::move(lookup); }
    // The local time of day in hours (for the quiet hours); the program's day clock by default.
    void setHour(std::function<double()> hour) { hour_ = std::move(hour); }
    // Whether a call is running; none: never.
    void setInCall(std::function<bool()> inCall) { inCall_ = std::move(inCall); }

    void meow(const Speaker& cat, bool urgent) override;
    void bark(const Speaker& dog) override;
    void whine(const Speaker& dog) override;
    void say(Voice v, const Speaker& pet) override;
    bool voicesAllowed(bool dog) const override;
    double sinceAnyVoice() const override;
    void purr(const Speaker& cat, double seconds) override;
    void system(std::string_view name, float volume) override;

    // The settings window's test meow, at a pet's pitch (1 without one); only the volume
    // silences it.
    void sample(const CatProfile* pet);

    bool inQuietHours() const;

    // A pet's voice pitch factor, fixed per pet (1 is a middle voice).
    static double pitch(const CatProfile& profile);
    // The stereo pan of a pet at x on a screen: three quarters to the side at the screen's edge.
    static float pan(double x, const Rect& screen);

    // For tests and the debug log.
    bool outputRunning() const { return audio_.running(); }
    std::size_t purring() const { return purrs_.size(); }
    std::optional<float> purrLevel(PetId pet) const;
    VoiceCache& cache() { return cache_; }

  private:
    struct Node {
        AudioOut::NodeId id;
        double busyUntil = -std::numeric_limits<double>::infinity(); // free from the start
    };
    struct Purr {
        AudioOut::NodeId node;
        double until;
        float level;
    };

    bool ensureOutput();
    // Plays on the first free node of `pool`; drops the sound when every node is busy.
    void play(std::vector<Node>& pool, const AudioBuffer& buffer, float pan, float volume);
    void scheduleIdleStop(double after);
    void idleCheck();
    void fadePurrs();
    // Passes the per-pet and the global gap since the last voice.
    bool spacedOut(PetId pet, double ownGap, double anyGap) const;
    double hour() const;
    bool inCall() const;

    const AppSettings& settings_;
    AudioOut& audio_;
    MainQueue& queue_;
    const MediaClock& clock_;
    Random& random_;
    VoiceCache cache_;

    std::function<std::optional<PurrCheck>(PetId)> roster_;
    std::function<double()> hour_;
    std::function<bool()> inCall_;

    std::vector<Node> voices_; // empty until the first sound
    std::vector<Node> blips_;  // the system sounds', apart so they never take a voice's place
    std::map<std::string, AudioBuffer, std::less<>> systemSounds_;
    std::unordered_map<PetId, double> lastVoice_;
    std::optional<double> lastAny_;
    std::map<PetId, Purr> purrs_;
    std::optional<TimerId> idleTimer_;
    std::optional<TimerId> purrTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
