#pragma once

#include "ql/point.hpp"

namespace ql {

// Great-circle distance in metres on the sphere the router and the route files share
// (diameter 12742017.6 m). Longitudes may differ by any multiple of 360 degrees.
double haversineMetres(const Point& a, const Point& b);

}  // namespace ql
