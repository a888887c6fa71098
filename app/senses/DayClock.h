#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace px {

class Environment;
class WallClock;

// What time and what day it is for the pets: the local hour, a key for today, an estimate of
// sunrise and sunset, and whether today is a cloudy day. No state: every value is computed from
// the clock, the local time zone and the environment when asked.
class DayClock {
  public:
    struct Sun {
        double rise = 0; // hours of local time
        double set = 0;
        bool operator==(const Sun&) const = default;
    };
    // The calendar fields of a moment in the local time zone that the values are made of.
    struct Local {
        int year = 0;
        int month = 0; // 1...12
        int day = 0;
        std::optional<int> hour;
        std::optional<int> minute;
        std::optional<int> dayOfYear; // 1 for the first of January
        bool summerTime = false;
    };

    // The local time of day in hours, 0 <= h < 24 (13.5 is half past one in the afternoon).
    // "PX_HOUR" overrides it when it holds a number from 0 to 24.
    static double hour(const WallClock& clock, const Environment& environment);
    // Today's date as year-month-day without leading zeros ("2026-3-7"); it changes at local
    // midnight.
    static std::string dayKey(const WallClock& clock);
    // Today's estimated sunrise and sunset; the same for every place on the Earth's northern half.
    static Sun sun(const WallClock& clock);
    // About one day in four is cloudy, the same all day long and on every machine.
    static bool cloudy(const WallClock& clock);
    // "PX_SUN" (any value) shows the sun patch whatever the hour and the clouds.
    static bool sunForced(const Environment& environment);
    static bool sunForced();

    // The same values from the program's own wall clock and environment.
    static double hour();
    static std::string dayKey();
    static Sun sun();
    static bool cloudy();

    // ---- the pieces, for a given local date
    static Local local(double unixSeconds);
    static double hourOf(const Local& t);
    static std::string dayKeyOf(const Local& t);
    static Sun sunOf(const Local& t);
    static std::uint64_t cloudHash(std::string_view key);
    static bool cloudyKey(std::string_view key);
};

} // namespace px
