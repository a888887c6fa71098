#pragma once
#include <optional>
#include <string>

namespace px {

// Calendar days as the service writes them ("2026-03-29"), read in the device's time zone, shown
// in German, and compared with today as whole calendar days (a summer-time change never makes a
// day of 23 or 25 hours count as anything but one day).
namespace APIDate {

// The day text of a moment (seconds since 1970).
std::string string(double date);
// The start of that day in the current time zone; absent for an absent or unparsable text.
std::optional<double> date(const std::optional<std::string>& text);
// The day text of `now`.
std::string today(double now);
// "29. März 2026"; the empty text for none; a text that is no day comes back unchanged.
std::string display(const std::optional<std::string>& text);
// Whole calendar days from today to that day (negative for past days).
std::optional<int> daysUntil(const std::string& text, double now);
// "heute", "morgen", "in 3 Tagen", "seit gestern überfällig", "seit 2 Tagen überfällig".
std::string relative(const std::string& text, double now);
// "2 Jahre", "1 Jahr", "1 Monat", "0 Monate"; absent for a day in the future or no day.
std::optional<std::string> age(const std::optional<std::string>& text, double now);

} // namespace APIDate
} // namespace px
