#pragma once

#include <cstdint>
#include <vector>

#include "ql3d/p2.hpp"

namespace ql3d {

// Triangulates an outer ring (rings[0]) with holes (the further rings), of either orientation,
// by bridging the holes into the outer ring (a hole that shares a vertex with the outer ring or
// with another hole is joined at that vertex) and clipping ears. points receives the cleaned
// outer ring counter-clockwise followed by each usable hole clockwise; indices receives
// counter-clockwise triangles into points. No point is added. Returns whether any triangle was
// written.
bool triangulatePolygon(const std::vector<std::vector<P2>>& rings, std::vector<P2>& points,
                        std::vector<std::uint32_t>& indices);

}  // namespace ql3d
