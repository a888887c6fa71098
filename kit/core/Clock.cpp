/*
 * Reads the standard clocks as fractional seconds; steady_clock's starting point is unspecified,
 * so only differences between its values mean anything.
 */
#include "kit/core/Clock.h"

#include <chrono>

namespace px {

double SystemMediaClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SystemWallClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace px
