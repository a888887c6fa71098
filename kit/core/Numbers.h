#pragma once
#include <optional>
#include <string>
#include <string_view>

// Locale-proof number text: the app runs under German locales, where printf and strtod
// use a decimal comma. Everything that writes or reads numbers as text goes through here.
namespace px::num {

// Shortest text that reads back to the same double ("1.5", "3", "0.1").
std::string format(double v);
// Fixed number of decimals ("1.50" for 1.5 with 2).
std::string fixed(double v, int decimals);
std::string format(long long v);

// Whole text must be a number; no blanks, no "0x", no locale.
std::optional<double> parseDouble(std::string_view s);
std::optional<long long> parseInt(std::string_view s);

} // namespace px::num
