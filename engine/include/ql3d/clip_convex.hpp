#pragma once

#include <vector>

#include "ql3d/p2.hpp"

namespace ql3d {

// Clips a convex polygon to the half plane a*x + b*y + c >= 0 (Sutherland-Hodgman); points on
// the line count as inside. out is emptied first and may end with fewer than three points.
void clipConvex(const std::vector<P2>& polygon, double a, double b, double c, std::vector<P2>& out);

}  // namespace ql3d
