#pragma once
#include <chrono>
#include <cstdlib>

namespace px::test {

// Fuzz tests run for a bounded time: PX_FUZZ_SECONDS (2 by default) per test. The seed is fixed so
// that a failure in CI replays; PX_FUZZ_SEED explores others.
inline std::chrono::steady_clock::time_point fuzzUntil() {
    const char* s = std::getenv("PX_FUZZ_SECONDS");
    return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(s ? std::atof(s) : 2.0));
}

inline unsigned fuzzSeed() {
    const char* s = std::getenv("PX_FUZZ_SEED");
    return s ? unsigned(std::strtoul(s, nullptr, 10)) : 25u;
}

} // namespace px::test
