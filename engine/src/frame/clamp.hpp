#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ql3d {

// Clamps with the upper bound first and the lower bound last, so a range with lo > hi gives lo.
// NaN gives lo.
inline double clampHiLo(double v, double lo, double hi) {
    if (std::isnan(v)) return lo;
    return std::max(std::min(v, hi), lo);
}

inline double radians(double degrees) { return degrees * (std::numbers::pi / 180.0); }
inline double degrees(double radians) { return radians * (180.0 / std::numbers::pi); }

}  // namespace ql3d
