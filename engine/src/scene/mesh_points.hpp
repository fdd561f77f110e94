#pragma once

#include <span>
#include <vector>

#include "ql3d/p2.hpp"
#include "ql3d/terrain.hpp"
#include "ql3d/vec3.hpp"

// Where the terrain mesh may bend under a flat piece: the mesh is flat between the crossings of
// the piece's edges with its column, row and diagonal lines and the grid samples inside it, so a
// plane lies on or above the mesh over a whole triangle exactly when it does at its corners, at
// these crossings and at these samples.
namespace ql3d {

// A point on a segment p to q: the fraction s of the way (0 at p) and the mesh height there.
struct MeshCrossing {
    double s = 0.0;
    double height = 0.0;
};

// Appends where segment pq crosses the mesh's lines, ends excluded or not. Beyond the grid,
// where the mesh carries its edge on, extra points may appear; they lie on the mesh all the same.
void meshCrossings(const Terrain& t, const P2& p, const P2& q, std::vector<MeshCrossing>& out);

// Appends the grid samples inside triangle abc or on its edges, as (x, y, height); none for a
// triangle without area or a grid that cannot be meshed.
void meshSamplesIn(const Terrain& t, const P2& a, const P2& b, const P2& c, std::vector<Vec3>& out);

// The highest grid sample of the mesh cells under the bounding box of the points (the outermost
// cells standing in beyond the grid): the mesh is nowhere higher within the box. Infinity for
// no points, NaN or a grid that cannot be meshed.
double meshCeiling(const Terrain& t, std::span<const P2> points);

}  // namespace ql3d
