#pragma once
#include <cstdint>

namespace px {

// A small generator whose whole sequence follows from its seed (SplitMix64), so that a
// synthesised sound is the same every time it is made from the same key.
class SeededRandom {
  public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed + golden) {}

    std::uint64_t next() {
        state_ += golden;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform below n (n > 0), without the bias of a plain modulo: multiply and reject.
    std::uint64_t below(std::uint64_t n);

    // Uniform over the closed range [a, b]: b itself is reachable.
    double uniform(double a, double b);

  private:
    static constexpr std::uint64_t golden = 0x9E3779B97F4A7C15ull;
    std::uint64_t state_;
};

} // namespace px
