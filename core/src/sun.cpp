#include "ql/sun.hpp"

#include <cmath>
#include <cstdint>

namespace ql {

namespace {

constexpr double kRad = 0.017453292519943295;
constexpr double kDeg = 57.29577951308232;

// value moved into [0, period). A tiny negative remainder plus the period can round up to the
// period itself; that is the same angle as 0.
double wrap(double value, double period) {
    double r = std::fmod(value, period);
    if (r < 0.0) r += period;
    if (r >= period) r = 0.0;
    return r;
}

// Days since 2000-01-01 12:00 UTC. The calendar arithmetic runs in 64 bits so that no int input
// can overflow.
double daysSinceJ2000(int year, int month, int day, double hour) {
    int64_t y = year;
    int64_t m = month;
    if (month < 3) {
        y -= 1;
        m += 12;
    }
    const int64_t a = y / 100;
    const int64_t b = y / 400;
    const double jd = std::floor(365.25 * static_cast<double>(y + 4716)) +
                      std::floor(30.6001 * static_cast<double>(m + 1)) + static_cast<double>(day) +
                      static_cast<double>(2 - a + b) - 1524.5;
    return hour / 24.0 + jd - 2451545.0;
}

}  // namespace

Point subsolarPoint(int year, int month, int day, double hour) {
    const double n = daysSinceJ2000(year, month, day, hour);

    const double meanLon = wrap(280.46 + 0.9856474 * n, 360.0);
    const double meanAnomaly = wrap(357.528 + 0.9856003 * n, 360.0);

    const double eclipticLon =
        meanLon + 1.915 * std::sin(meanAnomaly * kRad) + 0.02 * std::sin(2.0 * meanAnomaly * kRad);
    const double obliquity = 23.439 - 0.0000004 * n;

    const double rightAscension = std::atan2(
        std::cos(obliquity * kRad) * std::sin(eclipticLon * kRad), std::cos(eclipticLon * kRad));
    const double declination =
        std::asin(std::sin(obliquity * kRad) * std::sin(eclipticLon * kRad)) * kDeg;

    const double siderealHours = wrap(18.697374558 + 24.06570982441908 * n, 24.0);

    Point p;
    p.lon = wrap(rightAscension * kDeg - 15.0 * siderealHours + 180.0, 360.0) - 180.0;
    p.lat = declination;
    return p;
}

}  // namespace ql
