#pragma once
#include <cstdint>
#include <random>
#include <string>

namespace px {

// The one source of randomness. Tests seed it; logic never calls std::rand or the like.
class Random {
  public:
    explicit Random(std::uint64_t seed = std::random_device{}()) : engine_(seed) {}
    virtual ~Random() = default;

    void seed(std::uint64_t s) { engine_.seed(s); }

    // Uniform over the closed interval [0, 1]: both ends reachable.
    // The draws are virtual so that a test can script them.
    virtual double unit();
    // Uniform over the closed interval [a, b]; a == b gives a.
    virtual double rnd(double a, double b) { return a + (b - a) * unit(); }
    // Uniform integer in [lo, hi], both included.
    virtual std::int64_t integer(std::int64_t lo, std::int64_t hi);
    bool chance(double p) { return unit() < p; }
    // A random version-4 UUID in canonical upper-case text form.
    std::string uuid();

    std::uint64_t bits() { return engine_(); }

    // The process-wide source.
    static Random& shared();

  private:
    std::mt19937_64 engine_;
};

// A uniformly distributed random number in the closed interval [a, b], from the shared source.
inline double rnd(double a, double b) {
    return Random::shared().rnd(a, b);
}

} // namespace px
