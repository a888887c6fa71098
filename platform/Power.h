#pragma once
#include <functional>

namespace px {

// The computer's power supply as the system reports it. Main thread only.
class Power {
  public:
    virtual ~Power() = default;
    // Whether the computer draws its power from its battery now; false without a battery or when
    // the system does not say.
    virtual bool onBattery() = 0;
    // Whether the user asked the system to save power (a low-power profile).
    virtual bool lowPowerMode() = 0;

    // Called on the main thread when the system announces that the power state changed. A source
    // that announces nothing never calls it; its readers poll.
    std::function<void()> onChange;
};

} // namespace px
