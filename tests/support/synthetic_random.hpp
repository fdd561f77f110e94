/*
 * A small deterministic 64-bit generator with helpers for a unit fraction, a range and a bounded
 * integer.
 */
#pragma once

#include <cstdint>

namespace qltest {

// splitmix64: the same sequence on every platform, unlike the standard distributions.
class SyntheticRandom {
  public:
    explicit SyntheticRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // The top 53 bits scaled by 2^-53 give a double in [0, 1), so uniform never returns hi.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // n must not be zero, which would divide by zero.
    std::uint64_t below(std::uint64_t n) { return next() % n; }

  private:
    std::uint64_t state_;
};

}  // namespace qltest
