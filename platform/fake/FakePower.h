#pragma once
#include "platform/Power.h"

namespace px {

class FakePower final : public Power {
  public:
    bool onBattery() override {
        ++reads;
        return battery;
    }
    bool lowPowerMode() override { return lowPower; }

    // The system announcing a change.
    void announce() {
        if (onChange)
            onChange();
    }

    bool battery = false;
    bool lowPower = false;
    int reads = 0; // how often the battery state was asked for
};

} // namespace px
