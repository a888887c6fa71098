#pragma once
#include "kit/core/MainQueue.h"
#include "kit/core/Signal.h"
#include "platform/Session.h"

#include <functional>
#include <optional>
#include <string_view>

namespace px {

class Environment;
class PetReactions;
class WallClock;

// Notices when the user comes back after being away, so that the pets greet them. Away is a
// locked screen, sleeping displays or machine, or no input for the minimum absence (5 minutes,
// "PX_GREET_MIN" seconds for tests). Back is the unlock, input right after a wake (at an unlocked
// screen), or input again after an idle absence. Shorter absences are not greeted.
//
// A locked screen and a sleep are kept apart: the displays waking at the lock screen are not the
// user's return (they may just be passing by); the unlock is, and greets once. Main thread only.
class Greeter {
  public:
    static constexpr double idleCheckPeriod = 5.0;
    // Input within this many seconds means somebody is at the computer.
    static constexpr double activeIdle = 3.0;
    // After a wake the displays settle for this long before the input is judged.
    static constexpr double wakeSettle = 2.5;
    static constexpr double greetDelay = 0.6;
    static constexpr double defaultMinAway = 300;

    struct Collaborators {
        Session& session;
        MainQueue& queue;
        WallClock& clock;
        const Environment& environment;
        std::function<void(std::string_view)> note;
    };

    explicit Greeter(Collaborators c);
    ~Greeter();
    Greeter(const Greeter&) = delete;
    Greeter& operator=(const Greeter&) = delete;
    static Greeter& shared();

    // Stops the timers (before the program's main queue goes away at exit).
    void stop();

    // Listens to the session and checks the idle time every 5 s.
    void start();
    // Who greets; null until the roster exists.
    void setPets(PetReactions* pets) { pets_ = pets; }

    // The shortest absence that is greeted, in seconds.
    double minAway() const;

    std::optional<double> awaySince() const { return awaySince_; }
    bool screenLocked() const { return screenLocked_; }
    bool asleep() const { return asleep_; }

    void handle(SessionEvent e);
    void checkIdle();

  private:
    void wentAway();
    void woke();
    void back();

    Session& session_;
    MainQueue& queue_;
    WallClock& clock_;
    const Environment& environment_;
    std::function<void(std::string_view)> note_;
    PetReactions* pets_ = nullptr;

    std::optional<double> awaySince_; // wall-clock seconds
    bool screenLocked_ = false;
    bool asleep_ = false;
    std::optional<TimerId> timer_;
    std::optional<TimerId> wakeCheck_;
    Connection events_;
};

} // namespace px
