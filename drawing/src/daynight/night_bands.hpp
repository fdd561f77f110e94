#pragma once

#include <vector>

#include "gfx/path.hpp"
#include "ql/projector.hpp"
#include "ql/view.hpp"

namespace ql::drawing {

// The outlines of the night's bands, in raster pixels, added to path. Flat maps sample their
// edges at lons (terminatorLongitudes, ascending); all angles are in degrees.

// The night side of the terminator on a flat map.
void flatTerminator(gfx::Path& path, const Projector& projector, const std::vector<double>& lons,
                    double sunLat, double sunLon);

// The ground where the sun stands more than `depth` degrees (0 < depth < 90) below the horizon,
// on a flat map.
void flatTwilight(gfx::Path& path, const Projector& projector, const std::vector<double>& lons,
                  double sunLat, double sunLon, double depth);

// The ground where the sun stands more than `depth` degrees below the horizon on the globe.
void globeBand(gfx::Path& path, const Projector& projector, const View& view, double sunLat,
               double sunLon, double depth);

}  // namespace ql::drawing
