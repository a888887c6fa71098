#pragma once
#include "platform/MissionControl.h"

namespace px {

class FakeMissionControl final : public MissionControl {
  public:
    bool showing() override { return open; }
    bool open = false;
};

} // namespace px
