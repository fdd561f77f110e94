#pragma once

#include <vector>

#include "ql3d/p2.hpp"

namespace ql3d {

// Cuts the short out-and-back spikes that road routing leaves where a station snaps onto a
// road: a point where the line turns by more than angleDegrees next to a leg shorter than
// maxLeg is removed, and so is a point that repeats the one before it. Where the line retraces
// itself, the cut continues back along the spike, but one excursion loses at most maxLeg
// (out and back); a longer one, such as a station at the end of a dead end, is kept whole.
// The first and the last point always stay.
void removeSpurs(std::vector<P2>* points, double maxLeg, double angleDegrees);

}  // namespace ql3d
