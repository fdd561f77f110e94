#pragma once

#include <vector>

#include "ql3d/p2.hpp"

namespace ql3d {

// Douglas-Peucker: keeps the end points and every point that lies more than toleranceMetres
// off the chord (the segment, not the line through it) of the stretch it belongs to. Lines of
// fewer than 3 points stay as they are.
void simplifyLine(std::vector<P2>* points, double toleranceMetres);

}  // namespace ql3d
