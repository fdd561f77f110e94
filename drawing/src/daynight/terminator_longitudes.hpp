#pragma once

#include <vector>

#include "ql/projector.hpp"
#include "ql/view.hpp"

namespace ql::drawing {

// The longitudes, ascending, at which a flat view's night bands sample their edges and the
// pole: every longitude of the earth the raster shows, and 5 degrees more on each side. An
// untilted view gets 513 evenly spaced ones. A tilted view is sampled as finely as the same view
// untilted near the anchor; further out, where the perspective shrinks the ground, the step
// grows with the distance, up to the horizon. Empty when a tilted raster shows none of the earth.
std::vector<double> terminatorLongitudes(const Projector& projector, const View& view);

}  // namespace ql::drawing
