#pragma once

#include "ql/point.hpp"

#include <cmath>

namespace ql {

// Finite and on the globe: the only positions the router takes from files, callers and results.
inline bool isRoadCoordinate(const Point& p) {
    return std::isfinite(p.lon) && std::isfinite(p.lat) && std::fabs(p.lat) <= 90.0 &&
           std::fabs(p.lon) <= 180.0;
}

}  // namespace ql
