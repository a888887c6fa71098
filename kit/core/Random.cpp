/*
 * Draws from one 64-bit engine per object, so reseeding restarts the sequence of numbers and UUIDs
 * alike.
 */
#include "kit/core/Random.h"

namespace px {

double Random::unit() {
    // 53 random bits mapped onto [0, 1] with both ends reachable.
    constexpr std::uint64_t top = (std::uint64_t{1} << 53) - 1;
    // The shift keeps the top 53 bits; 0 gives exactly 0 and `top` gives exactly 1.
    return double(engine_() >> 11) / double(top);
}

std::int64_t Random::integer(std::int64_t lo, std::int64_t hi) {
    // The distribution requires lo <= hi; a reversed range gives `lo` and draws nothing.
    if (hi <= lo)
        return lo;
    std::uniform_int_distribution<std::int64_t> d(lo, hi);
    return d(engine_);
}

std::string Random::uuid() {
    std::uint64_t hi = engine_(), lo = engine_();
    // The version digit becomes 4, and the next line sets the top two bits of `lo` to binary 10,
    // so the fourth group starts with 8, 9, A or B.
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    auto put = [&](std::uint64_t v, int from, int to) {
        for (int i = from; i < to; ++i)
            s += digits[(v >> (60 - 4 * i)) & 0xF];
    };
    put(hi, 0, 8);
    s += '-';
    put(hi, 8, 12);
    s += '-';
    put(hi, 12, 16);
    s += '-';
    put(lo, 0, 4);
    s += '-';
    put(lo, 4, 16);
    return s;
}

Random& Random::shared() {
    static Random r;
    return r;
}

} // namespace px
