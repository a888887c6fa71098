#pragma once
#include <functional>
#include <optional>
#include <string>

namespace px {

class Defaults;
class HotKey;
class MainQueue;
class Whereabouts;
class WallClock;

// The away mode: for a chosen number of minutes every pet goes out through the flap, and when the
// time is over they come back. Keeps the end of the period across restarts, answers how long is
// left, and offers the global hot key Control+Alt+Super+K that starts a period of the last length
// or ends the running one. The departures and arrivals are the roster's (updateAway).
class AwayController {
  public:
    static constexpr const char* untilKey = "Purrmanorix.awayUntil";
    static constexpr const char* minutesKey = "Purrmanorix.awayMinutes";
    // A period lasts at most one day, also one restored from the defaults.
    static constexpr double maxMinutes = 1440;
    static constexpr double defaultMinutes = 30;

    struct Collaborators {
        Defaults& defaults;
        const WallClock& clock;
        MainQueue& queue;
        const Whereabouts& places;
        // The roster recomputes the away state: the pets walk out or in (animated) or go at once.
        std::function<void(bool animated)> updateAway;
        // Ends a running feeding session and stops the laser.
        std::function<void()> stopPlay;
    };

    explicit AwayController(Collaborators c);
    static AwayController& shared();

    // At launch: restores a stored period (the pets start outside) and installs the hot key.
    void start(HotKey* hotKey);
    bool isAway() const { return until.has_value(); }
    // Starts (or restarts) a period of `minutes`, unless presence places every pet elsewhere.
    void send(double minutes);
    // The menu's action: its minutes, or the last length used (30 the first time).
    void sendAway(std::optional<double> minutes);
    // Ends the period; nothing without one.
    void comeBack();
    // Ends a period that is over; once per frame.
    void check();
    // The hot key: ends the period, or starts one of the last length.
    void toggle();

    // "noch 12 Min.", "noch 1 Std. 30 Min.", "noch 3 Std."; none when not away.
    std::optional<std::string> remainingText() const;
    static std::string remainingText(double seconds);

    // The end of the period in seconds since 1970; absent when not away.
    std::optional<double> until;

  private:
    void setUntil(std::optional<double> value);
    double lastMinutes() const;
    bool nobodyHere() const;

    Collaborators c_;
};

} // namespace px
