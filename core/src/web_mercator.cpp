/*
 * Converts latitude to Web Mercator y in degree units, clamping first so the poles never reach an
 * infinite tangent.
 */
#include "ql/web_mercator.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ql {

double webMercatorY(double lat) {
    constexpr double kRad = std::numbers::pi / 180.0;
    const double phi = std::clamp(lat, -kWebMercatorMaxLat, kWebMercatorMaxLat) * kRad;
    return std::log(std::tan(std::numbers::pi / 4.0 + phi / 2.0)) * (180.0 / std::numbers::pi);
}

}  // namespace ql
