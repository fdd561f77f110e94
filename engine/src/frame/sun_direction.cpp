/*
 * Gives the direction towards the sun in a local east, north, up frame, either from a date and
 * clock time through the subsolar point or directly from azimuth and elevation.
 */
#include "ql3d/frame/sun_direction.hpp"

#include <cmath>

#include "clamp.hpp"
#include "ql/sun.hpp"
#include "ql3d/vec3_ops.hpp"

namespace ql3d {

Vec3 sunFromDate(std::int32_t year, std::int32_t month, std::int32_t day, double hour,
                 double utcOffset, double lon, double lat, double* elevation, double* azimuth) {
    // Local clock time minus the UTC offset gives the UTC hour the subsolar point is computed for.
    const ql::Point sub = ql::subsolarPoint(year, month, day, hour - utcOffset);
    const double ls = radians(sub.lon);
    const double ps = radians(sub.lat);
    const Vec3 s{std::cos(ps) * std::cos(ls), std::cos(ps) * std::sin(ls), std::sin(ps)};

    // The earth-centred sun direction in the place's east, north and up.
    const double l = radians(lon);
    const double p = radians(lat);
    const Vec3 east{-std::sin(l), std::cos(l), 0.0};
    const Vec3 north{-std::sin(p) * std::cos(l), -std::sin(p) * std::sin(l), std::cos(p)};
    const Vec3 up{std::cos(p) * std::cos(l), std::cos(p) * std::sin(l), std::sin(p)};
    const Vec3 dir = normalise({dot(s, east), dot(s, north), dot(s, up)});

    // dir.z is clamped so that rounding just past 1 cannot make asin return NaN.
    if (elevation) *elevation = degrees(std::asin(clampHiLo(dir.z, -1.0, 1.0)));
    if (azimuth) {
        // atan2(east, north) measures the azimuth clockwise from north; a negative result is
        // wrapped into 0 to 360.
        double az = degrees(std::atan2(dir.x, dir.y));
        if (az < 0.0) az += 360.0;
        *azimuth = az;
    }
    return dir;
}

Vec3 sunFromAngles(double azimuth, double elevation) {
    const double az = radians(azimuth);
    const double el = radians(elevation);
    return normalise({std::sin(az) * std::cos(el), std::cos(az) * std::cos(el), std::sin(el)});
}

}  // namespace ql3d
