#include "app/senses/SeededRandom.h"

namespace px {

std::uint64_t SeededRandom::below(std::uint64_t n) {
    // The low half of draw × n falls short of a full set of n values exactly when it is below
    // (2^64 − n) mod n; drawing again there leaves every result equally likely. That bound is
    // below n, so the costly division is only needed when the low half is.
    unsigned __int128 m = static_cast<unsigned __int128>(next()) * n;
    if (static_cast<std::uint64_t>(m) < n) {
        const std::uint64_t threshold = (0 - n) % n;
        while (static_cast<std::uint64_t>(m) < threshold)
            m = static_cast<unsigned __int128>(next()) * n;
    }
    return static_cast<std::uint64_t>(m >> 64);
}

double SeededRandom::uniform(double a, double b) {
    constexpr std::uint64_t steps = std::uint64_t{1} << 53;
    const std::uint64_t r = below(steps + 1);
    return a + (b - a) * (double(r) / double(steps));
}

} // namespace px
