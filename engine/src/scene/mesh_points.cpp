/*
 * Finds the points where the terrain mesh can rise inside a flat piece: the grid samples inside a
 * triangle, the highest sample inside a polygon, and the highest sample of the cells under a set
 * of points. All three work in grid coordinates, where sample (c, r) sits at (c, r) and its height
 * is heights[r * cols + c]. Each returns nothing, or an infinity, when meshableGrid refuses the
 * grid. highestSampleInside fills the caller's crossings vector, sorts it and then scans it row by
 * row.
 */
#include "mesh_points.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "grid_index.hpp"
#include "terrain_grid.hpp"

namespace ql3d {

namespace {

// Twice the signed area of triangle o, a, b, positive when b lies left of the way from o to a.
// Example: o (0, 0), a (1, 0), b (0, 1) gives 1 * 1 - 0 * 0 = 1.
double cross(GridPoint o, GridPoint a, GridPoint b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

void meshSamplesIn(const Terrain& t, const MeshPoint& a, const MeshPoint& b, const MeshPoint& c,
                   std::vector<Vec3>& out) {
    const GridPoint g[3] = {a.grid, b.grid, c.grid};
    const double area = cross(g[0], g[1], g[2]);
    // The negated test also drops a NaN area, which fails every comparison.
    if (!(std::abs(area) > 0.0) || !meshableGrid(t)) return;
    std::int64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    // Only sample columns and rows within the triangle's bounding box and the grid are scanned.
    // Example: x from 1.5 to 3.2 gives columns 2..3.
    if (!linesBetween(std::min({g[0].x, g[1].x, g[2].x}), std::max({g[0].x, g[1].x, g[2].x}), 0,
                      t.cols - 1, c0, c1) ||
        !linesBetween(std::min({g[0].y, g[1].y, g[2].y}), std::max({g[0].y, g[1].y, g[2].y}), 0,
                      t.rows - 1, r0, r1)) {
        return;
    }
    const std::size_t cols = static_cast<std::size_t>(t.cols);
    for (std::int64_t r = r0; r <= r1; ++r) {
        for (std::int64_t col = c0; col <= c1; ++col) {
            const GridPoint s{static_cast<double>(col), static_cast<double>(r)};
            const double w0 = cross(g[0], g[1], s);
            const double w1 = cross(g[1], g[2], s);
            const double w2 = cross(g[2], g[0], s);
            // A sample is inside when all three edge values share the winding's sign; a zero means
            // it lies on an edge, and such samples are kept.
            const bool inside = area > 0.0 ? (w0 >= 0.0 && w1 >= 0.0 && w2 >= 0.0)
                                           : (w0 <= 0.0 && w1 <= 0.0 && w2 <= 0.0);
            if (!inside) continue;
            // World x and y come back from the grid indices as origin plus cell size times index.
            out.push_back({t.originX + t.cellX * s.x, t.originY + t.cellY * s.y,
                           t.heights[static_cast<std::size_t>(r) * cols +
                                     static_cast<std::size_t>(col)]});
        }
    }
}

double highestSampleInside(const Terrain& t, const std::vector<std::vector<P2>>& rings,
                           std::vector<RowCrossing>& crossings) {
    double high = -std::numeric_limits<double>::infinity();
    crossings.clear();
    if (!meshableGrid(t)) return high;
    const double lastRow = static_cast<double>(t.rows - 1);
    const double lastCol = static_cast<double>(t.cols - 1);
    for (const std::vector<P2>& ring : rings) {
        if (ring.empty()) continue;
        // Starting with the last point as a closes the ring with its edge back to the first point.
        GridPoint a = gridOf(t, ring.back());
        for (const P2& p : ring) {
            const GridPoint b = gridOf(t, p);
            // The rows r with lo <= r < hi: a corner on a row line counts for one of its two
            // edges, or for both or neither where the ring turns back there, as the even-odd
            // rule needs. NaN and level edges cross nothing.
            const double lo = std::min(a.y, b.y);
            const double hi = std::max(a.y, b.y);
            const double from = std::ceil(lo);
            // Example: lo 1.0 and hi 3.0 give rows 1..2; lo 1.2 and hi 3.0 give row 2 only.
            const double to = std::ceil(hi) - 1.0;
            if (lo < hi && from <= to && from <= lastRow && to >= 0.0) {
                const std::int64_t first = clampToIndex(from, 0, t.rows - 1);
                const std::int64_t last = clampToIndex(to, 0, t.rows - 1);
                for (std::int64_t r = first; r <= last; ++r) {
                    // b.y differs from a.y here because lo < hi, so the division is defined.
                    double col = a.x + (static_cast<double>(r) - a.y) * (b.x - a.x) / (b.y - a.y);
                    // Only which columns lie between two crossings matters; NaN goes west.
                    if (!(col >= -1.0)) col = -1.0;
                    // Crossings east of the grid are pinned just past its last column, so
                    // linesBetween still stops at the last column.
                    col = std::min(col, lastCol + 1.0);
                    crossings.push_back({r, col});
                }
            }
            a = b;
        }
    }
    // After sorting, the crossings of a row lie together and run west to east, which the pairing
    // below needs.
    std::sort(crossings.begin(), crossings.end(), [](const RowCrossing& u, const RowCrossing& v) {
        return u.row != v.row ? u.row < v.row : u.col < v.col;
    });
    const std::size_t cols = static_cast<std::size_t>(t.cols);
    // Each closed ring crosses a row line an even number of times, so the crossings of a row
    // pair up west to east; the samples between the two of a pair lie inside.
    for (std::size_t k = 0; k < crossings.size();) {
        const std::int64_t r = crossings[k].row;
        std::size_t end = k;
        while (end < crossings.size() && crossings[end].row == r) ++end;
        const float* row = t.heights.data() + static_cast<std::size_t>(r) * cols;
        // The loop steps two crossings at a time; a last crossing without a partner is left out.
        for (; k + 1 < end; k += 2) {
            std::int64_t c0 = 0;
            std::int64_t c1 = 0;
            // Example: crossings at 2.3 and 4.0 give columns 3..4; at 2.3 and 2.8 no column lies
            // between them, and the pair is skipped.
            if (!linesBetween(crossings[k].col, crossings[k + 1].col, 0, t.cols - 1, c0, c1)) {
                continue;
            }
            high = std::max(high, static_cast<double>(*std::max_element(row + c0, row + c1 + 1)));
        }
        // This jumps to the first crossing of the next row, whatever the pair loop left.
        k = end;
    }
    return high;
}

double meshCeiling(const Terrain& t, std::span<const MeshPoint> points) {
    constexpr double kNone = std::numeric_limits<double>::infinity();
    if (points.empty() || !meshableGrid(t)) return kNone;
    GridPoint lo = points[0].grid;
    GridPoint hi = lo;
    for (const MeshPoint& p : points.subspan(1)) {
        const GridPoint& g = p.grid;
        lo = {std::min(lo.x, g.x), std::min(lo.y, g.y)};
        hi = {std::max(hi.x, g.x), std::max(hi.y, g.y)};
    }
    // NaN grid coordinates fail these comparisons, so such points give infinity.
    if (!(lo.x <= hi.x) || !(lo.y <= hi.y)) return kNone;
    // Cells as heightOnMesh picks them: clamped, the last column and row ending the grid.
    const std::int64_t c0 = clampToIndex(std::floor(lo.x), 0, t.cols - 2);
    const std::int64_t c1 = clampToIndex(std::floor(hi.x), 0, t.cols - 2) + 1;
    const std::int64_t r0 = clampToIndex(std::floor(lo.y), 0, t.rows - 2);
    const std::int64_t r1 = clampToIndex(std::floor(hi.y), 0, t.rows - 2) + 1;
    const std::size_t cols = static_cast<std::size_t>(t.cols);
    double high = -kNone;
    for (std::int64_t r = r0; r <= r1; ++r) {
        const float* row = t.heights.data() + static_cast<std::size_t>(r) * cols;
        for (std::int64_t c = c0; c <= c1; ++c) {
            high = std::max(high, static_cast<double>(row[c]));
        }
    }
    return high;
}

}  // namespace ql3d
