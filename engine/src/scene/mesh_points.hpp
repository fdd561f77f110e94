#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "grid_index.hpp"
#include "ql3d/p2.hpp"
#include "ql3d/terrain.hpp"
#include "ql3d/vec3.hpp"

// Where the terrain mesh may bend under a flat piece: the mesh is flat between the crossings of
// the piece's edges with its column, row and diagonal lines and the grid samples inside it, so a
// plane lies on or above the mesh over a whole triangle exactly when it does at its corners, at
// these crossings and at these samples.
namespace ql3d {

// Grid coordinates: column and row as fractions, sample (c, r) at (c, r).
struct GridPoint {
    double x = 0.0;
    double y = 0.0;
};

inline GridPoint gridOf(const Terrain& t, const P2& p) {
    return {(p.x - t.originX) / t.cellX, (p.y - t.originY) / t.cellY};
}

// A point with its grid coordinates, found once: a ribbon corner takes part in several tests,
// and each would divide again.
struct MeshPoint {
    P2 at;
    GridPoint grid;
};

inline MeshPoint meshPoint(const Terrain& t, const P2& p) {
    return {p, gridOf(t, p)};
}

// The whole numbers k in lo..hi that lie between u and v, as the first and last; false when
// there are none (also for NaN). Inline: it runs three times for every road edge.
inline bool linesBetween(double u, double v, std::int64_t lo, std::int64_t hi, std::int64_t& first,
                         std::int64_t& last) {
    const double from = std::ceil(std::min(u, v));
    const double to = std::floor(std::max(u, v));
    if (!(from <= to) || from > static_cast<double>(hi) || to < static_cast<double>(lo)) {
        return false;
    }
    first = clampToIndex(from, lo, hi);
    last = clampToIndex(to, lo, hi);
    return true;
}

// Calls visit(s, height) where segment pq crosses the mesh's lines, ends excluded or not: s is
// the fraction of the way (0 at p), height the mesh height there. Beyond the grid, where the
// mesh carries its edge on, extra points may appear; they lie on the mesh all the same. A
// visitor instead of a list: millions of crossings are looked at per scene.
template <typename Visit>
void forEachMeshCrossing(const Terrain& t, const MeshPoint& mp, const MeshPoint& mq,
                         Visit&& visit) {
    const P2& p = mp.at;
    const P2& q = mq.at;
    auto lines = [&](double u, double v, std::int64_t lo, std::int64_t hi) {
        std::int64_t first = 0;
        std::int64_t last = 0;
        if (u == v || !linesBetween(u, v, lo, hi, first, last)) return;
        for (std::int64_t line = first; line <= last; ++line) {
            const double s = std::clamp((static_cast<double>(line) - u) / (v - u), 0.0, 1.0);
            visit(s, static_cast<double>(
                         t.heightOnMesh(p.x + (q.x - p.x) * s, p.y + (q.y - p.y) * s)));
        }
    };
    const GridPoint& gp = mp.grid;
    const GridPoint& gq = mq.grid;
    // Columns and rows bend the mesh beyond the grid as well, diagonals only inside it.
    lines(gp.x, gq.x, 0, t.cols - 1);
    lines(gp.y, gq.y, 0, t.rows - 1);
    lines(gp.x - gp.y, gq.x - gq.y, -(t.rows - 1), t.cols - 1);
}

// Appends the grid samples inside triangle abc or on its edges, as (x, y, height); none for a
// triangle without area or a grid that cannot be meshed.
void meshSamplesIn(const Terrain& t, const MeshPoint& a, const MeshPoint& b, const MeshPoint& c,
                   std::vector<Vec3>& out);

// Where an edge of a polygon's ring crosses a row line of the grid, in grid coordinates.
struct RowCrossing {
    std::int64_t row = 0;
    double col = 0.0;
};

// The highest grid sample inside the polygon (outer ring first, then holes, by the even-odd
// rule, so a courtyard's samples are not under it); negative infinity when none is, or the grid
// cannot be meshed. A sample on an edge may or may not count: the edge's crossings with the
// mesh lines meet it anyway. Row by row between the rings' crossings, so the work grows with
// the rows the edges span and the samples inside, not with the bounding box. `crossings` is
// scratch.
double highestSampleInside(const Terrain& t, const std::vector<std::vector<P2>>& rings,
                           std::vector<RowCrossing>& crossings);

// The highest grid sample of the mesh cells under the bounding box of the points (the outermost
// cells standing in beyond the grid): the mesh is nowhere higher within the box. Infinity for
// no points, NaN or a grid that cannot be meshed.
double meshCeiling(const Terrain& t, std::span<const MeshPoint> points);

}  // namespace ql3d
