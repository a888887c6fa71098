/*
 * Turns requests from pets and panels into playback on one audio output. A voice request passes
 * the mute rules, then the rate limits, then say() stamps the time and hands a cached buffer to
 * play(), which needs a running output and a free node in its pool. Purrs take another path: each
 * loops on a node of its own, and a shared timer moves its volume up or down until it can be
 * removed. Idle checks stop the output once both pools and the purr map are at rest. Timer
 * callbacks hold a shared flag that the destructor clears.
 */
#include "app/senses/Sound.h"
#include "app/core/AppSettings.h"
#include "app/core/Services.h"
#include "app/senses/DayClock.h"
#include "app/senses/Quiet.h"
#include "app/senses/SystemSounds.h"
#include "app/senses/VoiceSynth.h"
#include "kit/core/Clock.h"
#include "kit/core/Hash.h"
#include "kit/core/Random.h"
#include "kit/model/CatProfile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace px {

namespace {

// The size of each pool: voices and system sounds get four nodes apiece.
constexpr int poolSize = 4;
constexpr double idleAfter = 6.0;
constexpr double purrStep = 0.05;

double seconds(const AudioBuffer& b) {
    return double(b->size()) / synth::sampleRate;
}

// Where no output was set up (tests of other parts, the command-line jobs): every start fails,
// so nothing is ever played.
class NoAudioOut final : public AudioOut {
  public:
    bool start() override { return false; }
    void stop() override {}
    bool running() const override { return false; }
};

} // namespace

Sound::Sound(const AppSettings& settings, AudioOut& audio, MainQueue& queue, const MediaClock& clock,
             Random& random)
    : settings_(settings), audio_(audio), queue_(queue), clock_(clock), random_(random), cache_(random) {}

Sound::~Sound() {
    // Timers still queued find the player gone and do nothing; the queue itself may already be
    // gone when the program's player is destroyed, so it is not touched here.
    *alive_ = false;
}

Sound& Sound::shared() {
    static NoAudioOut silent;
    static Sound instance = [] {
        // The lambda's result is built directly in the static, which the deleted copy constructor
        // requires and which keeps `this` stable for the timer callbacks.
        auto& s = services();
        return Sound(AppSettings::shared(), s.audio ? *s.audio : silent, *s.mainQueue, *s.mediaClock,
                     s.random ? *s.random : Random::shared());
    }();
    // A static initialiser runs once, so later calls do not replace an hour source set in the
    // meantime.
    static bool hooked = [] {
        // The program's local time ("PX_HOUR" counts) for the quiet hours.
        instance.setHour([] { return DayClock::hour(); });
        return true;
    }();
    (void)hooked;
    return instance;
}

// ---- pitch and pan

double Sound::pitch(const CatProfile& profile) {
    if (profile.isDog()) {
        // A dog's pitch goes by its sprite when it has one, so dogs sharing a sprite share a
        // pitch; the id is only the fallback.
        const std::string& key = profile.sprite ? *profile.sprite : profile.id;
        if (key == "balu")
            return 0.8;
        if (key == "frieda")
            return 1.15;
        return 0.95;
    }
    if (profile.id == "nelo")
        return 1.0;
    if (profile.id == "trixa")
        return 0.84;
    if (profile.id == "wumbi")
        return 1.17;
    // Any other cat keeps its own pitch from one launch to the next.
    return 0.85 + double(hash::fnv1a32(profile.id) % 32) / 100;
}

float Sound::pan(double x, const Rect& screen) {
    if (!(screen.width > 0) || !std::isfinite(screen.width) || !std::isfinite(x))
        return 0;
    // On a screen from 0 to 1000, x = 750 gives 0.5 and a pan of 0.375. Positions beyond an edge
    // are clamped, so the result stays within ±0.75.
    double p = (x - screen.midX()) / (0.5 * screen.width);
    p = std::min(1.0, std::max(-1.0, p));
    return float(p * 0.75);
}

// ---- mute rules

double Sound::hour() const {
    // Without an hour source it counts as noon.
    return hour_ ? hour_() : 12;
}

bool Sound::inCall() const {
    return inCall_ && inCall_();
}

bool Sound::inQuietHours() const {
    return quiet::inQuietHours(settings_.values(), hour());
}

bool Sound::voicesAllowed(bool dog) const {
    return quiet::voicesAllowed(settings_.values(), dog, hour(), inCall());
}

double Sound::sinceAnyVoice() const {
    return lastAny_ ? clock_.now() - *lastAny_ : std::numeric_limits<double>::infinity();
}

bool Sound::spacedOut(PetId pet, double ownGap, double anyGap) const {
    const double now = clock_.now();
    // Both gaps must be exceeded, not just met. The first is measured from this pet's own last
    // voice, the second from the last voice of any pet, cats and dogs alike.
    if (auto it = lastVoice_.find(pet); it != lastVoice_.end() && !(now - it->second > ownGap))
        return false;
    return !lastAny_ || now - *lastAny_ > anyGap;
}

// ---- voices

void Sound::meow(const Speaker& cat, bool urgent) {
    if (cat.profile.isDog() || !voicesAllowed(false))
        return;
    // The chance is drawn only once the spacing has passed. A skipped meow leaves no time stamp,
    // so the cat may try again at once.
    if (!spacedOut(cat.id, urgent ? 2.5 : 3.5, 1.1) || !random_.chance(0.8))
        return;
    const auto& s = settings_.values();
    // A need counts only while its setting is on; with hunger switched off, a hunger of 0.9
    // changes nothing.
    const bool needy = (s.hunger && cat.hunger >= 0.7) || (s.fountain && cat.thirst >= 0.7);
    Voice v;
    if (needy) {
        v = random_.integer(0, 1) == 0 ? Voice::mrraow : Voice::meow;
    } else {
        // meow half of the time, mew and mia a quarter each
        constexpr Voice pick[] = {Voice::meow, Voice::meow, Voice::mew, Voice::mia};
        v = pick[random_.integer(0, 3)];
    }
    say(v, cat);
}

void Sound::bark(const Speaker& dog) {
    if (!dog.profile.isDog() || !voicesAllowed(true) || !spacedOut(dog.id, 1.2, 0.4))
        return;
    say(Voice::bark, dog);
}

void Sound::whine(const Speaker& dog) {
    if (!dog.profile.isDog() || !voicesAllowed(true) || !spacedOut(dog.id, 4.0, 1.0))
        return;
    say(Voice::whine, dog);
}

void Sound::say(Voice v, const Speaker& pet) {
    // The voice counts for the rate limits even when no node is free to play it.
    const double now = clock_.now();
    lastVoice_[pet.id] = now;
    lastAny_ = now;
    const AudioBuffer buffer = cache_.buffer(v, pitch(pet.profile));
    play(voices_, buffer, pan(pet.x, pet.screen), voice::loudness(v) * float(settings_.values().soundVolume));
}

void Sound::sample(const CatProfile* pet) {
    const double volume = settings_.values().soundVolume;
    if (!(volume > 0.01))
        return;
    // Takes a node from the voice pool but leaves the rate limits alone, so a test does not delay
    // the next pet's voice.
    play(voices_, cache_.buffer(Voice::meow, pet ? pitch(*pet) : 1.0), 0, float(volume * 0.55));
}

void Sound::system(std::string_view name, float volume) {
    const auto& s = settings_.values();
    if (!quiet::systemSoundsAllowed(s, inCall()))
        return;
    // Each sound is synthesised on first use and kept under its name. Unknown names are not
    // stored.
    auto it = systemSounds_.find(name);
    if (it == systemSounds_.end()) {
        auto made = systemSounds::make(name);
        if (!made)
            return; // no such sound: nothing plays
        it = systemSounds_
                 .emplace(std::string(name), std::make_shared<const std::vector<float>>(std::move(*made)))
                 .first;
    }
    // The setting scales the requested volume up to 0.7 and no further: 0.35 halves it, while 0.7
    // and 1.0 both leave it as asked.
    play(blips_, it->second, 0, volume * float(std::min(s.soundVolume / 0.7, 1.0)));
}

// ---- output

bool Sound::ensureOutput() {
    // Both pools are filled together, so an empty voice pool stands for both.
    if (voices_.empty()) {
        for (int i = 0; i < poolSize; ++i) {
            voices_.push_back({audio_.addNode()});
            blips_.push_back({audio_.addNode()});
        }
    }
    if (!audio_.running() && !audio_.start())
        return false;
    // A new sound calls off the pending idle check. play() schedules another after starting its
    // sound, and fadePurrs() does so when the last purr has gone.
    if (idleTimer_) {
        queue_.cancel(*idleTimer_);
        idleTimer_.reset();
    }
    return true;
}

void Sound::play(std::vector<Node>& pool, const AudioBuffer& buffer, float panValue, float volume) {
    if (!ensureOutput())
        return;
    const double now = clock_.now();
    auto free = std::find_if(pool.begin(), pool.end(), [now](const Node& n) { return now > n.busyUntil; });
    if (free == pool.end())
        return; // at most four at once: this one is dropped
    // The node stays reserved 0.05 s past the end of its buffer: a 0.4 s sound holds it for 0.45
    // s.
    free->busyUntil = now + seconds(buffer) + 0.05;
    audio_.setPan(free->id, panValue);
    audio_.setVolume(free->id, volume);
    audio_.play(free->id, buffer, false);
    scheduleIdleStop(seconds(buffer) + idleAfter);
}

void Sound::scheduleIdleStop(double after) {
    if (idleTimer_)
        queue_.cancel(*idleTimer_);
    // The callback copies the shared pointer, so the flag can still be read after the player
    // itself is destroyed.
    idleTimer_ = queue_.after(after, [this, alive = alive_] {
        if (*alive)
            idleCheck();
    });
}

void Sound::idleCheck() {
    idleTimer_.reset();
    const double now = clock_.now();
    auto busy = [now](const Node& n) { return now <= n.busyUntil; };
    // Purrs run on nodes outside the pools, so the map is checked too; stopping while it has
    // entries would cut them off.
    if (!purrs_.empty() || std::any_of(voices_.begin(), voices_.end(), busy) ||
        std::any_of(blips_.begin(), blips_.end(), busy)) {
        scheduleIdleStop(idleAfter);
        return;
    }
    audio_.stop();
}

// ---- purring

void Sound::purr(const Speaker& cat, double secondsLong) {
    // ensureOutput() comes last because it can start the output, which a muted purr must not do.
    if (cat.profile.isDog() || !voicesAllowed(false) || !ensureOutput())
        return;
    const double until = clock_.now() + secondsLong;
    if (auto it = purrs_.find(cat.id); it != purrs_.end()) {
        // A shorter request never cuts a purr: with 10 s left, asking for 3 s changes nothing. If
        // the purr was already fading out, the next step can raise it again from its current
        // level.
        it->second.until = std::max(it->second.until, until);
        return;
    }
    const auto node = audio_.addNode();
    // The loop starts silent, and fadePurrs() raises it from there.
    audio_.setVolume(node, 0);
    audio_.setPan(node, pan(cat.x, cat.screen));
    audio_.play(node, cache_.purrLoop(pitch(cat.profile)), true);
    purrs_.emplace(cat.id, Purr{node, until, 0});
    // One timer serves all purrs, so a second cat joins the one already running.
    if (!purrTimer_)
        purrTimer_ = queue_.every(purrStep, [this, alive = alive_] {
            if (*alive)
                fadePurrs();
        });
}

void Sound::fadePurrs() {
    const float target = float(settings_.values().soundVolume * 0.32);
    // At a sound volume of 0.5 the target is 0.16. Rising from silence takes twelve steps of 0.05
    // s, or 0.6 s; falling from the target takes fourteen, or 0.7 s.
    const float up = target / 12, down = target / 14;
    const double now = clock_.now();
    const bool allowed = voicesAllowed(false);
    for (auto it = purrs_.begin(); it != purrs_.end();) {
        Purr& p = it->second;
        const std::optional<PurrCheck> pet =
            roster_ ? roster_(it->first) : std::optional<PurrCheck>(PurrCheck{0, {}, true, false});
        const bool on = p.until > now && allowed && pet && pet->purring && !pet->outside;
        float level;
        if (on) {
            level = std::min(p.level + up, target);
            // Twelve steps of a twelfth may fall a rounding short of the target.
            if (target - level < up * 0.001f)
                level = target;
        } else {
            level = std::max(p.level - down, 0.0f);
            if (level < down * 0.001f)
                level = 0;
        }
        audio_.setVolume(p.node, level);
        if (pet && roster_)
            audio_.setPan(p.node, pan(pet->x, pet->screen));
        // The node is released only once silent, which avoids an audible cut. erase() returns the
        // next entry, so the loop must not advance again.
        if (!on && level == 0) {
            audio_.stopNode(p.node);
            audio_.removeNode(p.node);
            it = purrs_.erase(it);
            continue;
        }
        p.level = level;
        ++it;
    }
    // The last purr ends the fade timer from within its own callback and leaves the output to the
    // idle check.
    if (purrs_.empty() && purrTimer_) {
        queue_.cancel(*purrTimer_);
        purrTimer_.reset();
        scheduleIdleStop(idleAfter);
    }
}

std::optional<float> Sound::purrLevel(PetId pet) const {
    auto it = purrs_.find(pet);
    // Empty means no purr is held for this pet, whereas 0 is one that has not yet had its first
    // fade step.
    if (it == purrs_.end())
        return std::nullopt;
    return it->second.level;
}

} // namespace px
