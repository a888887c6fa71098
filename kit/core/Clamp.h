#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace px {

// Raises v to lo, then lowers it to hi. Unlike std::clamp this is defined when lo > hi (the
// answer is then hi), which happens wherever a range is cut from both ends.
inline double clampInto(double v, double lo, double hi) {
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    return v;
}

// A double as a whole number, rounded to nearest (halves away from zero); `fallback` for NaN and
// values that do not fit, so no conversion can overflow.
inline std::int64_t roundedInt(double v, std::int64_t fallback = 0) {
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e15)
        return fallback;
    return std::int64_t(std::round(v));
}

// A double truncated toward zero; `fallback` for NaN and values that do not fit.
inline std::int64_t truncatedInt(double v, std::int64_t fallback = 0) {
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e15)
        return fallback;
    return std::int64_t(v);
}

} // namespace px
