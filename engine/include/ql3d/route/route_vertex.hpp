#pragma once

#include <cstddef>
#include <vector>

#include "ql3d/vertex.hpp"

namespace ql3d {

struct RouteData;

// The GPU vertex of the route line, 40 bytes, tightly packed:
//
//    0 px   4 py   8 pz    position in local metres; z the ground or deck height
//   12 nx  16 ny  20 nz    the left-hand mitre vector on the ground, 0; kept, not read by
//                          the route program
//   24 u   28 v            side -1 / +1, distance along the line
//   32 rise   36 arc       a flight's lift of the point (FlightLift), 0 on the ground
//
// The route program stands it at e * pz + max(e * rise + arc, arc / 2) for exaggeration e and
// widens the line on screen from its projection and that of the points beside it.
struct RouteVertex {
    Vertex ribbon;
    float rise = 0.0f;
    float arc = 0.0f;
};

static_assert(sizeof(RouteVertex) == 40);
static_assert(offsetof(RouteVertex, rise) == 32);

// The route's ribbon with its lift, as uploaded for the route program: a flight's vertices stand
// on the ground under their points.
std::vector<RouteVertex> routeVertices(const RouteData& route);

}  // namespace ql3d
