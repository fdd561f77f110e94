#pragma once

#include <array>

namespace ql3d {

struct RouteData;

// The route smoothed for the follow and cinema cameras: the raised-cosine weighted mean of
// position (x, y, z) and compass heading over the window d - w .. d + w along the route, the
// route continued as a constant beyond its ends. w below 1 counts as 1. z is the height as drawn
// with the terrain exaggerated that many times. The heading is unwrapped along the whole route
// from its start, not within the window, so that it moves continuously with d also where the
// route goes back the way it came; it may lie beyond -180 .. 180 (a loop adds a full turn).
std::array<double, 4> cameraGuide(const RouteData& route, double d, double w,
                                  double exaggeration = 1.0);

}  // namespace ql3d
