/*
 * Makes each zone a function from an instant to an offset; the local one asks the system on every
 * call.
 */
#include "kit/core/TimeZone.h"

#include <ctime>

namespace px {

TimeZone TimeZone::utc() {
    return fixed(0);
}

TimeZone TimeZone::fixed(int secondsEast) {
    return TimeZone([secondsEast](std::int64_t) { return secondsEast; });
}

TimeZone TimeZone::local() {
    return TimeZone([](std::int64_t t) {
        std::time_t when = static_cast<std::time_t>(t);
        std::tm tm{};
        // An instant that cannot be converted counts as UTC.
        if (!localtime_r(&when, &tm))
            return 0;
        return static_cast<int>(tm.tm_gmtoff);
    });
}

} // namespace px
