#pragma once

#include <cstdint>

#include "ql3d/vec3.hpp"

namespace ql3d {

// The unit direction towards the sun (x east, y north, z up) at a place and local time of day.
// hour is the local clock time and utcOffset its difference to UTC, both in hours. Writes the
// elevation and the compass azimuth in degrees where asked.
Vec3 sunFromDate(std::int32_t year, std::int32_t month, std::int32_t day, double hour,
                 double utcOffset, double lon, double lat, double* elevation = nullptr,
                 double* azimuth = nullptr);

// The unit direction of a compass azimuth and an elevation in degrees; straight up when it has
// no length.
Vec3 sunFromAngles(double azimuth, double elevation);

}  // namespace ql3d
