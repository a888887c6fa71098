#pragma once

namespace px {

// The system's overview of all windows. While it shows, window frames on the list are those of
// the shrunken overview, not the desktop's.
class MissionControl {
  public:
    virtual ~MissionControl() = default;
    // Begins watching; called once when the roster starts, again it does nothing.
    virtual void start() = 0;
    // Whether the overview shows now.
    virtual bool showing() = 0;
};

} // namespace px
