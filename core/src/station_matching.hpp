#pragma once

#include "ql/point.hpp"

#include <vector>

namespace ql {

// Whether the stations lie in order along the route: the first and the last within 5 m of
// the route's ends, each inner one within 5 m of the route at or after the previous match.
// Needs at least two route points and two stations.
bool stationsFollowRoute(const std::vector<Point>& path, const std::vector<Point>& stations);

}  // namespace ql
