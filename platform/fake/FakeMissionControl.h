/*
 * Reports the overview as showing whenever a field says so, and counts starts.
 */
#pragma once
#include "platform/MissionControl.h"

namespace px {

class FakeMissionControl final : public MissionControl {
  public:
    void start() override { ++starts; }
    bool showing() override { return open; }
    bool open = false;
    int starts = 0;
};

} // namespace px
