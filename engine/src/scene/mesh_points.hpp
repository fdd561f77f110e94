#pragma once

#include <vector>

#include "ql3d/p2.hpp"
#include "ql3d/terrain.hpp"
#include "ql3d/vec3.hpp"

namespace ql3d {

// Appends to out the points of triangle abc where the terrain mesh may bend, each as
// (x, y, heightOnMesh): the corners, the crossings of its edges with the mesh's column, row and
// diagonal lines, and the grid samples inside it. Between these points the mesh is flat, so a
// plane lies on or above the mesh over the whole triangle exactly when it does at each of them.
// A triangle without area (a segment when two corners coincide) gives its corners and
// crossings only, and so does a grid that cannot be meshed.
void meshPointsOn(const Terrain& t, const P2& a, const P2& b, const P2& c, std::vector<Vec3>& out);

}  // namespace ql3d
