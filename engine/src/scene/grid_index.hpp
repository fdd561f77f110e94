#pragma once

#include <cmath>
#include <cstdint>

namespace ql3d {

// A grid coordinate as an index in lo..hi: clamped while still a double, so that NaN, infinities
// and far-away points never reach the integer conversion. NaN gives lo.
inline std::int64_t clampToIndex(double v, std::int64_t lo, std::int64_t hi) {
    if (!(v > static_cast<double>(lo))) return lo;
    if (!(v < static_cast<double>(hi))) return hi;
    return static_cast<std::int64_t>(v);
}

// round(v) wrapped to 32 bits as two's complement, for hashing grid positions.
inline std::uint32_t roundToU32(double v) {
    constexpr double kLimit = 4611686018427387904.0;  // 2^62
    const double r = std::round(v);
    const std::int64_t i =
        clampToIndex(r, static_cast<std::int64_t>(-kLimit), static_cast<std::int64_t>(kLimit));
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(i));
}

}  // namespace ql3d
