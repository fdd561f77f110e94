#pragma once

#include <array>

namespace ql3d {

struct RouteData;

// The route smoothed for the follow and cinema cameras: the raised-cosine weighted mean of
// position (x, y, z) and compass heading over the window d - w .. d + w along the route, the
// route continued as a constant beyond its ends. w below 1 counts as 1. z is the height as drawn
// with the terrain exaggerated that many times.
std::array<double, 4> cameraGuide(const RouteData& route, double d, double w,
                                  double exaggeration = 1.0);

}  // namespace ql3d
