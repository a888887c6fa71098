#pragma once
#include "platform/MissionControl.h"

namespace px {

// X11 desktops have no overview that shrinks every window in place, so it never shows.
class LinuxMissionControl final : public MissionControl {
  public:
    void start() override {}
    bool showing() override { return false; }
};

} // namespace px
