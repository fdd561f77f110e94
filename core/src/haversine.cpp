/*
 * Computes the great-circle distance between two points given in degrees by the haversine formula.
 */
#include "ql/haversine.hpp"

#include <cmath>
#include <numbers>

namespace ql {
namespace {

constexpr double kDiameterMetres = 12742017.6;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace

double haversineMetres(const Point& a, const Point& b) {
    const double phi1 = radians(a.lat);
    const double phi2 = radians(b.lat);
    const double dLambda = radians(std::remainder(b.lon - a.lon, 360.0));
    const double sPhi = std::sin((phi2 - phi1) / 2.0);
    const double sLambda = std::sin(dLambda / 2.0);
    double h = sPhi * sPhi + std::cos(phi1) * std::cos(phi2) * sLambda * sLambda;
    if (h < 0.0) h = 0.0;
    if (h > 1.0) h = 1.0;
    // atan2 gives half the central angle, so multiplying by the diameter yields the arc length;
    // the clamps above keep both square roots real despite rounding.
    return std::atan2(std::sqrt(h), std::sqrt(1.0 - h)) * kDiameterMetres;
}

}  // namespace ql
