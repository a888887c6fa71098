/*
 * Converts numbers with to_chars and from_chars, which ignore the locale; both parse functions
 * share one template that reports failure as an empty optional.
 */
#include "kit/core/Numbers.h"

#include <charconv>
#include <cmath>

namespace px::num {

std::string format(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string fixed(double v, int decimals) {
    char buf[128];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    // 1e200 in fixed notation has 201 digits and overflows the buffer. The shortest form is
    // returned then, so the result may not have the requested decimals.
    if (r.ec != std::errc{})
        return format(v);
    return std::string(buf, r.ptr);
}

std::string format(long long v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

namespace {

// The whole text as one number. from_chars takes no plus sign: one is allowed here, but not
// before a minus ("+-1").
template <class T> std::optional<T> parseWhole(std::string_view s) {
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-')
            return std::nullopt;
    }
    // Also catches a lone "+", which is empty once the sign is gone.
    if (s.empty())
        return std::nullopt;
    T v{};
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Out-of-range values fail through the error code. Trailing text fails through the pointer:
    // "12x" stops at the x, short of the end.
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

} // namespace

std::optional<double> parseDouble(std::string_view s) {
    return parseWhole<double>(s);
}

std::optional<long long> parseInt(std::string_view s) {
    return parseWhole<long long>(s);
}

} // namespace px::num
