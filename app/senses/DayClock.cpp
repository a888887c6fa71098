/*
 * Turns a wall-clock time into the local hour, a date key, sun times and a cloudy flag. The
 * overloads that take a clock pass its time through local() and hand the fields to a pure helper;
 * those without arguments supply the program's own clock and environment. Cloudiness hangs on the
 * date key alone, so a change to the key's format would reshuffle the cloudy days.
 */
#include "app/senses/DayClock.h"

#include "app/core/Services.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"

#include <cmath>
#include <ctime>
#include <numbers>

namespace px {

DayClock::Local DayClock::local(double unixSeconds) {
    Local out;
    // A clock far outside what time_t and the calendar hold gives no fields: the fallbacks apply.
    if (!std::isfinite(unixSeconds) || std::fabs(unixSeconds) > 1e15)
        return out;
    // Rounding down keeps times before 1970 in the right second: -0.5 becomes -1, where a plain
    // cast would give 0.
    std::time_t t = std::time_t(std::floor(unixSeconds));
    std::tm tm{};
    if (!::localtime_r(&t, &tm))
        return out;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.dayOfYear = tm.tm_yday + 1;
    out.summerTime = tm.tm_isdst > 0;
    return out;
}

double DayClock::hourOf(const Local& t) {
    // Without calendar fields the hour falls back to noon.
    return t.hour.value_or(12) + t.minute.value_or(0) / 60.0;
}

std::string DayClock::dayKeyOf(const Local& t) {
    return std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day);
}

DayClock::Sun DayClock::sunOf(const Local& t) {
    // 16.2 hours of daylight near the June solstice (day 172), 7.8 half a year later.
    double half = 8.1;
    // The cosine is 1 on day 172, so half is 0.5 * 16.2 = 8.1, which is also the value used when
    // the day is unknown. With summer time the sun then rises at 5.2 and sets at 21.4.
    if (t.dayOfYear)
        half = 0.5 * (12 + 4.2 * std::cos((*t.dayOfYear - 172) * 2 * std::numbers::pi / 365.25));
    double noon = t.summerTime ? 13.3 : 12.3;
    return {noon - half, noon + half};
}

std::uint64_t DayClock::cloudHash(std::string_view key) {
    // FNV-1a with our own starting value, so that the cloudy days are not those of another
    // program that hashes dates.
    std::uint64_t h = 0x14650FB0739D0383ull;
    for (unsigned char c : key) {
        h ^= c;
        // The unsigned product wraps modulo 2^64, which the language defines, so the hash is the
        // same everywhere.
        h *= 0x100000001B3ull;
    }
    return h;
}

bool DayClock::cloudyKey(std::string_view key) {
    return cloudHash(key) % 100 < 25;
}

double DayClock::hour(const WallClock& clock, const Environment& environment) {
    // A NaN or a number out of range fails these comparisons and the clock is used instead; 24
    // itself is accepted.
    if (auto h = environment.number("PX_HOUR"); h && *h >= 0 && *h <= 24)
        return *h;
    return hourOf(local(clock.now()));
}

std::string DayClock::dayKey(const WallClock& clock) {
    return dayKeyOf(local(clock.now()));
}

DayClock::Sun DayClock::sun(const WallClock& clock) {
    return sunOf(local(clock.now()));
}

bool DayClock::cloudy(const WallClock& clock) {
    return cloudyKey(dayKey(clock));
}

bool DayClock::sunForced(const Environment& environment) {
    return environment.isSet("PX_SUN");
}

namespace {
const WallClock& programClock() {
    static SystemWallClock fallback;
    // The services are asked on each call, so a clock registered later replaces the fallback from
    // then on.
    if (auto* c = services().wallClock)
        return *c;
    return fallback;
}
} // namespace

double DayClock::hour() {
    return hour(programClock(), programEnvironment());
}
bool DayClock::sunForced() {
    return sunForced(programEnvironment());
}
std::string DayClock::dayKey() {
    return dayKey(programClock());
}
DayClock::Sun DayClock::sun() {
    return sun(programClock());
}
bool DayClock::cloudy() {
    return cloudy(programClock());
}

} // namespace px
