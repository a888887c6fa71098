#pragma once
#include <cstdint>
#include <functional>

namespace px {

// A time zone as the offset from UTC it has at a given instant (so daylight saving is the zone's
// own business). Copyable; safe to use from any thread.
class TimeZone {
  public:
    static TimeZone utc();
    // A zone a fixed number of seconds east of UTC.
    static TimeZone fixed(int secondsEast);
    // The zone this computer is set to.
    static TimeZone local();

    // Seconds east of UTC at `utcSeconds` (seconds since 1970).
    int offset(std::int64_t utcSeconds) const { return offset_(utcSeconds); }

  private:
    explicit TimeZone(std::function<int(std::int64_t)> offset) : offset_(std::move(offset)) {}
    std::function<int(std::int64_t)> offset_;
};

} // namespace px
