/*
 * Checks how a wall clock reading becomes a local hour, a day key, a cloudy or clear day and the
 * sun's times. The pure parts, the hash of a key and the sun of a given day, are tested on their
 * own first; the later tests go through a fake clock, a chosen time zone and a fake environment.
 * The zone is state of the whole process, so a test sets it before it reads local time. Readings
 * that make no sense lead to fixed fallbacks rather than to an error.
 */
#include "app/senses/DayClock.h"
#include "SensesFixture.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace px;
using px::test::ScopedEnv;

namespace {

// The local time zone for one test; the library reads TZ again on tzset().
struct LocalZone {
    ScopedEnv tz;
    // The member is built before the body runs, so tzset() already finds the new zone in TZ.
    explicit LocalZone(const char* zone) : tz("TZ", zone) { ::tzset(); }
    ~LocalZone() { ::tzset(); }
};

// Seconds since 1970 for a UTC date. timegm() ignores the local zone, so the result stays the same
// under any LocalZone. Years count from 1900 and months from 0: March 2026 becomes 126 and 2.
double utc(int y, int mo, int d, int h, int mi) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    return double(::timegm(&tm));
}

} // namespace

TEST(DayClock, CloudyDaysFollowTheHashOfTheDayKey) {
    struct Case {
        const char* key;
        std::uint64_t mod100;
        bool cloudy;
    };
    // The keys carry no leading zeros, and the hash runs over the text, so "2026-01-01" would be a
    // different key. Low remainders are cloudy: 13 is, 88 is not.
    for (auto c : {Case{"2026-12-15", 92, false}, Case{"2026-1-1", 13, true}, Case{"2025-7-4", 5, true},
                   Case{"2026-6-21", 88, false}}) {
        EXPECT_EQ(DayClock::cloudHash(c.key) % 100, c.mod100) << c.key;
        EXPECT_EQ(DayClock::cloudyKey(c.key), c.cloudy) << c.key;
    }
}

TEST(DayClock, SunTimesByDayOfYearAndSummerTime) {
    struct Case {
        std::optional<int> day;
        bool summer;
        double rise, set;
    };
    // Rise and set lie evenly around 12.3, or 13.3 in summer time: (8.36 + 16.24) / 2 = 12.3.
    // Without a day the times are those of day 172 less the hour of summer time, 5.2 - 1 = 4.2 and
    // 21.4 - 1 = 20.4.
    for (auto c : {Case{1, false, 8.36, 16.24}, Case{172, true, 5.2, 21.4}, Case{355, false, 8.40, 16.20},
                   Case{std::nullopt, false, 4.2, 20.4}}) {
        DayClock::Local t;
        t.dayOfYear = c.day;
        t.summerTime = c.summer;
        auto sun = DayClock::sunOf(t);
        EXPECT_NEAR(sun.rise, c.rise, 0.005) << c.day.value_or(0);
        EXPECT_NEAR(sun.set, c.set, 0.005) << c.day.value_or(0);
    }
}

TEST(DayClock, ReadsTheLocalTimeZone) {
    LocalZone berlin("Europe/Berlin");
    // Holds no PX_HOUR, so the hour comes from the clock.
    FakeEnvironment noHour;
    FakeWallClock clock;

    // Midnight in Berlin is 23:00 UTC in winter: the new day's key applies at once.
    clock.set(utc(2026, 3, 7, 22, 59));
    EXPECT_EQ(DayClock::dayKey(clock), "2026-3-7");
    EXPECT_NEAR(DayClock::hour(clock, noHour), 23 + 59 / 60.0, 1e-9);
    clock.set(utc(2026, 3, 7, 23, 0));
    EXPECT_EQ(DayClock::dayKey(clock), "2026-3-8");
    EXPECT_EQ(DayClock::hour(clock, noHour), 0);

    // The first of January: no summer time.
    clock.set(utc(2026, 1, 1, 11, 0));
    EXPECT_EQ(DayClock::dayKey(clock), "2026-1-1");
    EXPECT_TRUE(DayClock::cloudy(clock));
    EXPECT_NEAR(DayClock::sun(clock).rise, 8.36, 0.005);
    EXPECT_NEAR(DayClock::sun(clock).set, 16.24, 0.005);

    // Midsummer with summer time: noon at 13.3.
    clock.set(utc(2026, 6, 21, 10, 30));
    // Berlin is two hours ahead of UTC in June: 10:30 becomes 12:30, or 12.5.
    EXPECT_NEAR(DayClock::hour(clock, noHour), 12.5, 1e-9);
    auto sun = DayClock::sun(clock);
    EXPECT_NEAR((sun.rise + sun.set) / 2, 13.3, 1e-9);

    // The fifteenth of December, in another zone where it is already the next day.
    clock.set(utc(2026, 12, 15, 12, 0));
    EXPECT_EQ(DayClock::dayKey(clock), "2026-12-15");
    EXPECT_FALSE(DayClock::cloudy(clock));
    LocalZone tokyo("Asia/Tokyo");
    // Tokyo is nine hours ahead, so 16:00 UTC is one in the morning on the sixteenth.
    clock.set(utc(2026, 12, 15, 16, 0));
    EXPECT_EQ(DayClock::dayKey(clock), "2026-12-16");
}

TEST(DayClock, HourOverrideCountsOnlyWhenSane) {
    LocalZone utcZone("UTC");
    FakeWallClock clock(utc(2026, 5, 5, 9, 45));
    struct Case {
        std::optional<std::string> value;
        double hour;
    };
    // The whole text has to be a finite number within the day; even the trailing space in "7 "
    // rules it out. What is refused falls back to the clock's 9:45, exactly 9.75, which is why a
    // plain equality is enough.
    for (auto& c : std::vector<Case>{{"23.5", 23.5},
                                     {"0", 0},
                                     {std::nullopt, 9.75},
                                     {"", 9.75},
                                     {"evening", 9.75},
                                     {"nan", 9.75},
                                     {"inf", 9.75},
                                     {"-1", 9.75},
                                     {"25", 9.75},
                                     {"1e300", 9.75},
                                     {"7 ", 9.75}}) {
        FakeEnvironment environment;
        // An unset variable and an empty one are separate cases, so nothing is stored for the
        // first.
        if (c.value)
            environment.values["PX_HOUR"] = *c.value;
        EXPECT_EQ(DayClock::hour(clock, environment), c.hour) << c.value.value_or("(unset)");
    }
}

TEST(DayClock, ClockOutsideTheCalendarFallsBack) {
    // No calendar date can hold this many seconds. The hour becomes noon, the key all zeros, and
    // the sun takes the times of an unknown day.
    FakeWallClock clock(1e300);
    EXPECT_EQ(DayClock::hour(clock, FakeEnvironment{}), 12);
    EXPECT_EQ(DayClock::dayKey(clock), "0-0-0");
    EXPECT_NEAR(DayClock::sun(clock).rise, 4.2, 1e-9);
}
