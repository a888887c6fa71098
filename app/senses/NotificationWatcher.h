#pragma once
#include "kit/core/MainQueue.h"

#include <functional>
#include <optional>
#include <string_view>

namespace px {

class AppSettings;
class BannerWatch;
class MediaClock;
class PetReactions;
class Screens;

// Startles the pets when a notification banner comes in. The desktop has no event for that, so
// the watcher counts the banners on screen several times a second and reacts when the count
// rises: one banner startles once, a second one that joins it startles again, one that leaves
// only lowers the count. Main thread only.
class NotificationWatcher {
  public:
    static constexpr double period = 0.7;
    // While saving power a tick this soon after the last poll is skipped (so about every 1.4 s).
    static constexpr double savingGap = 1.3;
    // Banners come in at the top right: the pets startle from this far left of the work area's
    // right edge.
    static constexpr double bannerInset = 180;

    struct Power {
        bool onBattery = false;
        bool lowPower = false;
    };
    struct Collaborators {
        BannerWatch& banners;
        Screens& screens;
        MainQueue& queue;
        MediaClock& clock;
        const AppSettings& settings;
        // The power state now; on mains power when not given.
        std::function<Power()> power;
        std::function<void(std::string_view)> note;
    };

    explicit NotificationWatcher(Collaborators c);
    ~NotificationWatcher();
    NotificationWatcher(const NotificationWatcher&) = delete;
    NotificationWatcher& operator=(const NotificationWatcher&) = delete;
    static NotificationWatcher& shared();

    // Stops the timers (before the program's main queue goes away at exit).
    void stop();

    // (Re)starts the 0.7 s timer.
    void start();
    // Who is startled; null until the roster exists.
    void setPets(PetReactions* pets) { pets_ = pets; }
    void setPower(std::function<Power()> power) { power_ = std::move(power); }

    // One look at the banners; the timer calls it.
    void poll();
    int lastCount() const { return lastCount_; }

  private:
    bool savingPower() const;

    BannerWatch& banners_;
    Screens& screens_;
    MainQueue& queue_;
    MediaClock& clock_;
    const AppSettings& settings_;
    std::function<Power()> power_;
    std::function<void(std::string_view)> note_;
    PetReactions* pets_ = nullptr;

    std::optional<TimerId> timer_;
    int lastCount_ = 0;
    std::optional<double> lastPoll_;
};

} // namespace px
