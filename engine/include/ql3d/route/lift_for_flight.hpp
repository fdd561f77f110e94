#pragma once

#include <memory>

#include "ql3d/route/route_data.hpp"

namespace ql3d {

// The route of a flight: each station-to-station leg lifted into an arc that rises to at most
// heightMetres above the straight line between its end heights and to at most 30 % of the
// leg's length, never dipping below half the arc above the ground. A new route with its own
// geometry id; the stations keep their names and places. Its points carry the flight as drawn
// without exaggeration, its lift the ground and the arc apart, so that the arc keeps its
// height over exaggerated terrain.
std::shared_ptr<const RouteData> liftForFlight(const RouteData& route, double heightMetres);

}  // namespace ql3d
