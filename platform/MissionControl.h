#pragma once

namespace px {

// The system's overview of all windows. While it shows, window frames on the list are those of
// the shrunken overview, not the desktop's.
class MissionControl {
  public:
    virtual ~MissionControl() = default;
    virtual bool showing() = 0;
};

} // namespace px
