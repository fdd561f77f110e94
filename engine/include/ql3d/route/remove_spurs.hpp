#pragma once

#include <vector>

#include "ql3d/p2.hpp"

namespace ql3d {

// Cuts the short out-and-back spikes that road routing leaves where a station snaps onto a
// road: in passes until one removes nothing, a point that repeats the last kept one, or where
// the line turns by more than angleDegrees next to a leg shorter than maxLeg, is removed, so a
// spike that retraces several nodes is cut back node by node. A removed stretch that shortens
// the line by more than maxLeg out and back (each spike at a node counted alone) is put back
// whole: a station at the end of a dead end stays on the route. The first and the last point
// always stay.
void removeSpurs(std::vector<P2>* points, double maxLeg, double angleDegrees);

}  // namespace ql3d
