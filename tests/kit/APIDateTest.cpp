// Day texts of the service against the device's clock, across a summer-time change.
#include "kit/api/APIDate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace px {

namespace {

// Runs the test in a time zone and restores the process's afterwards.
struct Zone {
    // Empty when TZ was unset, which is not the same as set to an empty string. The destructor
    // needs the difference to choose between setenv and unsetenv.
    std::optional<std::string> old;
    // Copies the old value before setenv runs, because the pointer from getenv may no longer be
    // valid afterwards.
    explicit Zone(const char* tz) {
        if (const char* o = std::getenv("TZ"))
            old = o;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Calls tzset again so that the C library's cached zone follows the variable back.
    ~Zone() {
        if (old)
            ::setenv("TZ", old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
};

// A local wall-clock moment in the current zone.
double local(int y, int mo, int d, int h, int mi = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    // Minus one lets mktime decide whether summer time applies. A fixed 0 would move moments in
    // summer by an hour.
    tm.tm_isdst = -1;
    return double(std::mktime(&tm));
}

} // namespace

TEST(APIDate, RelativeDaysAcrossSummerTime) {
    Zone berlin("Europe/Berlin");
    // 29 March 2026 has 23 hours in Berlin, 25 October 2026 has 25.
    struct Row {
        double now;
        std::string day;
        std::optional<int> days;
        std::string text;
    };
    // The moments are built while the Berlin zone is in force, so this table has to come after it.
    // From midnight on 28 March to midnight on 30 March is only 47 hours, yet the count must be 2,
    // so whole days of 24 hours cut down would give 1. A day that does not exist or cannot be read
    // has no count, and its text comes back unchanged.
    const Row rows[] = {
        {local(2026, 3, 28, 23, 30), "2026-03-29", 1, "morgen"},
        {local(2026, 3, 28, 0, 10), "2026-03-30", 2, "in 2 Tagen"},
        {local(2026, 3, 29, 23, 59), "2026-03-29", 0, "heute"},
        {local(2026, 3, 30, 0, 0), "2026-03-29", -1, "seit gestern überfällig"},
        {local(2026, 3, 31, 12), "2026-03-29", -2, "seit 2 Tagen überfällig"},
        {local(2026, 10, 24, 23, 59), "2026-10-26", 2, "in 2 Tagen"},
        {local(2026, 10, 25, 23, 30), "2026-10-26", 1, "morgen"},
        {local(2026, 12, 31, 23, 59), "2027-01-01", 1, "morgen"},
        {local(2026, 3, 1, 12), "2026-02-30", std::nullopt, "2026-02-30"},
        {local(2026, 3, 1, 12), "gestern", std::nullopt, "gestern"},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.day);
        EXPECT_EQ(APIDate::daysUntil(row.day, row.now), row.days);
        EXPECT_EQ(APIDate::relative(row.day, row.now), row.text);
    }
    // The day starts at local midnight, also on the short day.
    EXPECT_EQ(APIDate::date(std::string("2026-03-29")), local(2026, 3, 29, 0));
    EXPECT_EQ(APIDate::string(local(2026, 3, 29, 23, 59)), "2026-03-29");
    EXPECT_EQ(APIDate::today(local(2026, 3, 30, 0, 0)), "2026-03-30");
    EXPECT_FALSE(APIDate::date(std::nullopt));
    // The month needs both digits; a shorter form is refused rather than read leniently.
    EXPECT_FALSE(APIDate::date(std::string("2026-3-29")));
}

TEST(APIDate, DayChangesAtLocalMidnightOfTheZone) {
    double now = 0;
    {
        // Ends with the block, so the old zone is back before the next one is set. Half past
        // midnight on 1 June here is 05:30 on 31 May in Los Angeles.
        Zone z("Pacific/Auckland");
        now = local(2026, 6, 1, 0, 30);
        EXPECT_EQ(APIDate::relative("2026-06-01", now), "heute");
    }
    Zone z("America/Los_Angeles");
    // The same moment is still the day before in California.
    EXPECT_EQ(APIDate::relative("2026-06-01", now), "morgen");
}

TEST(APIDate, GermanDisplayAndAge) {
    Zone berlin("Europe/Berlin");
    EXPECT_EQ(APIDate::display(std::string("2026-03-09")), "9. März 2026");
    EXPECT_EQ(APIDate::display(std::string("2025-12-24")), "24. Dezember 2025");
    EXPECT_EQ(APIDate::display(std::nullopt), "");
    EXPECT_EQ(APIDate::display(std::string("kein Tag")), "kein Tag");

    double now = local(2026, 3, 29, 12);
    struct Row {
        std::optional<std::string> day;
        std::optional<std::string> age;
    };
    // Only completed months count: 30 January to 29 March gives 1, since the 30th is not reached.
    // One day short of two years is "1 Jahr", and a day in the future has no age.
    const Row rows[] = {
        {"2026-03-08", "0 Monate"},   {"2026-02-28", "1 Monat"},    {"2026-01-30", "1 Monat"},
        {"2025-11-29", "4 Monate"},   {"2025-02-28", "1 Jahr"},     {"2024-03-29", "2 Jahre"},
        {"2024-03-30", "1 Jahr"},     {"2026-03-29", "0 Monate"},   {"2026-03-30", std::nullopt},
        {std::nullopt, std::nullopt}, {"29.03.2020", std::nullopt},
    };
    for (auto& row : rows)
        EXPECT_EQ(APIDate::age(row.day, now), row.age) << row.day.value_or("(none)");
}

} // namespace px
