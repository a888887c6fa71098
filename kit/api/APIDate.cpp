/*
 * Turns moments, given in seconds since 1970, into calendar-day texts and back, and words the
 * distance between a day and now in German. Texts are read by parseDay and moments by localDay;
 * both yield a Day, so comparisons work on year, month and day instead of seconds. Distances are
 * differences of civilDays numbers, which involve no time zone. Nothing is kept between calls, and
 * the current time comes in as an argument.
 */
#include "kit/api/APIDate.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace px::APIDate {

namespace {

struct Day {
    int year, month, day;
};

// Days since 1970-01-01 of a proleptic Gregorian date.
long long civilDays(Day d) {
    // The year is counted from March, which puts the leap day at its end: 2026-02-10 gives y =
    // 2025 and mp = 11.
    long long y = d.year - (d.month <= 2 ? 1 : 0);
    // Division truncates towards zero, so negative years are shifted first to round down to their
    // 400-year era.
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    long long mp = (d.month + 9) % 12;
    long long doy = (153 * mp + 2) / 5 + d.day - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era is 4 and doe is 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

bool leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int monthLength(int y, int m) {
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : len[m - 1];
}

// Exactly "yyyy-MM-dd" with a day that exists.
std::optional<Day> parseDay(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return std::nullopt;
    auto num = [&](int from, int len) -> int {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return -1;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    int y = num(0, 4), m = num(5, 2), d = num(8, 2);
    // A non-digit makes num return -1, which these lower bounds refuse. The month must be checked
    // before monthLength, which uses it as an array index.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > monthLength(y, m))
        return std::nullopt;
    return Day{y, m, d};
}

std::optional<Day> localDay(double moment) {
    // Converting a non-finite or far too large double to time_t would be undefined, so it is
    // refused first.
    if (!std::isfinite(moment) || std::fabs(moment) > 1e15)
        return std::nullopt;
    // Rounds down, so -0.5 becomes -1 and stays on the day before 1970 began in UTC.
    std::time_t t = std::time_t(std::floor(moment));
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return std::nullopt;
    return Day{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string format(Day d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

} // namespace

std::string string(double date) {
    auto d = localDay(date);
    return d ? format(*d) : std::string();
}

std::optional<double> date(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    auto d = parseDay(*text);
    if (!d)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = d->year - 1900;
    tm.tm_mon = d->month - 1;
    tm.tm_mday = d->day;
    // Leaves it to mktime to find out whether summer time applies on that day.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == std::time_t(-1))
        return std::nullopt;
    // A zone that skips midnight starts the day later; mktime has already moved to that moment.
    return double(t);
}

std::string today(double now) {
    return string(now);
}

std::string display(const std::optional<std::string>& text) {
    if (!text)
        return {};
    auto d = parseDay(*text);
    if (!d)
        return *text;
    static const char* const months[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                         "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    return std::to_string(d->day) + ". " + months[d->month - 1] + " " + std::to_string(d->year);
}

std::optional<int> daysUntil(const std::string& text, double now) {
    auto d = parseDay(text);
    auto t = localDay(now);
    if (!d || !t)
        return std::nullopt;
    return int(civilDays(*d) - civilDays(*t));
}

std::string relative(const std::string& text, double now) {
    auto d = daysUntil(text, now);
    if (!d)
        return text;
    if (*d == -1)
        return "seit gestern überfällig";
    if (*d == 0)
        return "heute";
    if (*d == 1)
        return "morgen";
    if (*d < -1)
        return "seit " + std::to_string(-*d) + " Tagen überfällig";
    return "in " + std::to_string(*d) + " Tagen";
}

std::optional<std::string> age(const std::optional<std::string>& text, double now) {
    if (!text)
        return std::nullopt;
    auto from = parseDay(*text);
    auto to = localDay(now);
    if (!from || !to)
        return std::nullopt;
    if (civilDays(*from) > civilDays(*to))
        return std::nullopt;
    // Whole months between the two days, as a calendar counts them.
    int months = (to->year - from->year) * 12 + (to->month - from->month);
    // A month counts only once its day is reached: from 2026-01-31 to 2026-02-28 is 1 - 1 = 0
    // months.
    if (to->day < from->day)
        months -= 1;
    if (months < 0)
        return std::nullopt;
    // Whole years only: 23 months give "1 Jahr", 24 give "2 Jahre".
    int years = months / 12;
    if (years >= 2)
        return std::to_string(years) + " Jahre";
    if (years == 1)
        return std::string("1 Jahr");
    if (months == 1)
        return std::string("1 Monat");
    return std::to_string(months) + " Monate";
}

} // namespace px::APIDate
