#pragma once
#include "kit/core/MainQueue.h"

#include <memory>

namespace px {

class Environment;
class Power;

// Keeps two flags of the power state up to date for those who save energy by them (the frame
// rate, the activity choice, the banner watch, the sun spot): whether the computer runs on its
// battery and whether a low-power mode is on. Readers look at the flags when they need them;
// nobody is told of a change.
class PowerMonitor {
  public:
    // Seconds between two polls; a change of the low-power mode that the system announces is
    // seen at once.
    static constexpr double pollInterval = 30;

    PowerMonitor(Power& power, MainQueue& queue, const Environment& environment);
    ~PowerMonitor();
    PowerMonitor(const PowerMonitor&) = delete;
    PowerMonitor& operator=(const PowerMonitor&) = delete;

    static PowerMonitor& shared();

    // Polls now and from then on; a second call does nothing.
    void start();

    bool onBattery() const { return onBattery_; }
    bool lowPower() const { return lowPower_; }

  private:
    void poll();

    Power& power_;
    MainQueue& queue_;
    const Environment& environment_;
    bool onBattery_ = false;
    bool lowPower_ = false;
    TimerId timer_ = 0;
    // The timer and the change hook may outlive the monitor (the shared one dies after the queue
    // and the power source at exit): they check this first and never touch a monitor that is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
