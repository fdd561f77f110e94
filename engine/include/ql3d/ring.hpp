#pragma once

#include <vector>

#include "ql3d/p2.hpp"

namespace ql3d {

// Half the shoelace sum over the ring with its implied closing edge: positive when the ring
// runs counter-clockwise (x east, y north), 0 for fewer than three points.
double signedArea(const std::vector<P2>& ring);

// The ring without points that have an infinite or NaN coordinate, without exact repetitions
// of the previous point and without a closing point that repeats the first. Collinear points
// stay.
std::vector<P2> cleaned(const std::vector<P2>& ring);

// Axis-aligned bounds of a ring's points.
struct RingBox {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

// Bounds of a non-empty ring.
RingBox ringBounds(const std::vector<P2>& ring);

}  // namespace ql3d
