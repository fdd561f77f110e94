#pragma once

namespace ql {

// Latitudes beyond this are drawn as if they lay on it.
inline constexpr double kWebMercatorMaxLat = 85.0511287798;

// Web Mercator y of a latitude, both in degrees, so that one scale serves both axes.
// The latitude is clamped to +-kWebMercatorMaxLat first.
double webMercatorY(double lat);

}  // namespace ql
