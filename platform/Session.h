#pragma once
#include "kit/core/Signal.h"

#include <optional>

namespace px {

// What happens to the user's session that tells whether somebody is at the computer.
enum class SessionEvent {
    locked,         // the screen was locked
    unlocked,       // ... and unlocked again
    sleeping,       // the machine is about to sleep
    woke,           // the machine is back from sleep
    displaysAsleep, // the displays went dark (screen saver, power saving)
    displaysAwake,  // ... and came on again
};

class Session {
  public:
    virtual ~Session() = default;
    // Seconds since the last keyboard or pointer input; nothing when it cannot be known.
    virtual std::optional<double> idleSeconds() = 0;
    // Every change, on the main thread.
    Signal<SessionEvent>& events() { return events_; }

  protected:
    Signal<SessionEvent> events_;
};

} // namespace px
