#include "ql3d/scene_builder.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "grid_index.hpp"
#include "ql3d/clip_convex.hpp"
#include "ql3d/terrain.hpp"
#include "ql3d/triangulate.hpp"
#include "terrain_grid.hpp"

namespace ql3d {

namespace {

// The mesh cell holding (x, y) and the position inside it, found as heightOnMesh finds them.
struct CellPosition {
    std::size_t i = 0;
    std::size_t j = 0;
    double fx = 0.0;
    double fy = 0.0;
};

CellPosition cellPosition(const Terrain& t, double x, double y) {
    auto axis = [](double v, double origin, double cell, int count, std::size_t& index,
                   double& fraction) {
        double g = (v - origin) / cell;
        g = std::min(g, static_cast<double>(count - 1));
        g = std::max(g, 0.0);
        if (std::isnan(g)) g = 0.0;
        index =
            static_cast<std::size_t>(std::min<std::int64_t>(count - 2, clampToIndex(g, 0, count)));
        fraction = g - static_cast<double>(index);
    };
    CellPosition p;
    axis(x, t.originX, t.cellX, t.cols, p.i, p.fx);
    axis(y, t.originY, t.cellY, t.rows, p.j, p.fy);
    return p;
}

double twiceArea(const P2& a, const P2& b, const P2& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Drops the corners of a convex piece that would only give its fan triangles without area: a
// corner on the line through its two neighbours, which includes one at the place of a
// neighbour (clipping keeps points on the clip line and adds crossings there). Decided on the
// f32 positions the vertices get (kept in `rounded`), so nothing is kept that the vertices
// would collapse. The rest is strictly convex, and every fan triangle of it has area; a piece
// without area loses all its corners.
void dropEmptyCorners(std::vector<P2>& piece, std::vector<P2>& rounded) {
    const std::size_t n = piece.size();
    if (n < 3) return;
    // Grown only, never shrunk: shrinking and growing again value-initialises the new tail on
    // every larger piece. Only the first n entries are used.
    if (rounded.size() < n) rounded.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        rounded[k] = {static_cast<float>(piece[k].x), static_cast<float>(piece[k].y)};
    }
    // Most pieces turn the same way at every corner and keep them all. Folded without
    // branches: which way a corner turns is hard to foretell, and this runs for every piece.
    bool allLeft = true;
    bool allRight = true;  // both false after no turn or NaN
    for (std::size_t before = n - 1, k = 0; k < n; before = k++) {
        const double turn = twiceArea(rounded[before], rounded[k], rounded[k + 1 < n ? k + 1 : 0]);
        allLeft &= turn > 0.0;
        allRight &= turn < 0.0;
    }
    if (allLeft || allRight) return;
    double total = 0.0;
    for (std::size_t k = 2; k < n; ++k) total += twiceArea(rounded[0], rounded[k - 1], rounded[k]);
    if (total == 0.0) {
        piece.clear();
        return;
    }
    const double sense = total < 0.0 ? -1.0 : 1.0;  // the piece's own sense of rotation
    // Passes until one drops nothing. A pass walks the corners in order and compacts the kept
    // ones to the front in place instead of erasing them: a third of all pieces come here, and
    // the erases' moves cost more than the turn tests. The corners are tested and dropped in the
    // same order as by erasing, so the same twin of a doubled point stays: its double position
    // reaches the vertex height and normal. While a pass runs, the piece is the kept corners
    // [0, kept) followed by the untested ones [next, size).
    std::size_t size = n;
    bool dropped = true;
    while (dropped) {
        dropped = false;
        std::size_t kept = 0;
        for (std::size_t next = 0; next < size; ++next) {
            if (kept + (size - next) < 3) {
                piece.clear();  // too few corners left for a triangle
                return;
            }
            // Neighbours by comparison, not by remainder: the divisions cost more than the test.
            const P2& before = rounded[kept == 0 ? size - 1 : kept - 1];
            const P2& after = rounded[next + 1 == size ? 0 : next + 1];
            if (twiceArea(before, rounded[next], after) * sense <= 0.0) {
                dropped = true;
            } else {
                piece[kept] = piece[next];
                rounded[kept] = rounded[next];
                ++kept;
            }
        }
        size = kept;
    }
    piece.resize(size);
}

}  // namespace

void SceneBuilder::groundAreas(const ql::Dataset& dataset) {
    std::vector<P2> points;
    std::vector<std::uint32_t> triangles;
    for (const ql::CountryRecord& record : dataset.records) {
        polygons(dataset, record, [&](const std::vector<std::vector<P2>>& rings) {
            scene->polygonCount += 1;
            if (!triangulatePolygon(rings, points, triangles)) {
                scene->failedPolygons += 1;
                return;
            }
            if (hasTerrain) {
                for (std::size_t k = 0; k + 2 < triangles.size(); k += 3) {
                    drapeTriangle(points[triangles[k]], points[triangles[k + 1]],
                                  points[triangles[k + 2]]);
                }
                return;
            }
            chargeIndices(triangles.size());
            const std::uint32_t base = nextVertex();
            const float z = terrain->minHeight;
            for (const P2& p : points) {
                scene->vertices.push_back(Vertex{static_cast<float>(p.x), static_cast<float>(p.y),
                                                 z, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
            }
            for (std::size_t k = 0; k + 2 < triangles.size(); k += 3) {
                tri(base + triangles[k], base + triangles[k + 1], base + triangles[k + 2]);
            }
        });
    }
}

//        x_i          x_i+1
//  y_j+1  +-----------+      Each mesh cell is split along its south-west to north-east
//         |  NW     / |      diagonal. A ground triangle is clipped to each column strip, then
//         |       /   |      to each cell of the strip, then to each half of the cell, so that
//         |     /     |      every piece lies on one mesh triangle and is flat on it. The
//         |   /   SE  |      outermost columns and rows keep what lies beyond the grid.
//  y_j    + /---------+
void SceneBuilder::drapeTriangle(const P2& a, const P2& b, const P2& c) {
    const Terrain& t = *terrain;
    if (!meshableGrid(t)) {
        chargeIndices(3);
        const std::uint32_t v = nextVertex();
        for (const P2& p : {a, b, c}) {
            scene->vertices.push_back(Vertex{static_cast<float>(p.x), static_cast<float>(p.y),
                                             t.minHeight, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
        }
        tri(v, v + 1, v + 2);
        return;
    }
    const std::int64_t lastCol = t.cols - 2;
    const std::int64_t lastRow = t.rows - 2;
    const double minX = std::min({a.x, b.x, c.x});
    const double maxX = std::max({a.x, b.x, c.x});
    const double minY = std::min({a.y, b.y, c.y});
    const double maxY = std::max({a.y, b.y, c.y});
    const std::int64_t i0 = clampToIndex(std::trunc((minX - t.originX) / t.cellX), 0, lastCol);
    const std::int64_t i1 = clampToIndex(std::trunc((maxX - t.originX) / t.cellX), 0, lastCol);
    const std::int64_t j0 = clampToIndex(std::trunc((minY - t.originY) / t.cellY), 0, lastRow);
    const std::int64_t j1 = clampToIndex(std::trunc((maxY - t.originY) / t.cellY), 0, lastRow);

    drapeTriangle_.assign({a, b, c});
    // (x - x0) / cellX - (y - y0) / cellY >= 0 keeps the south-east half.
    const double da = 1.0 / t.cellX;
    const double db = -1.0 / t.cellY;
    for (std::int64_t i = i0; i <= i1; ++i) {
        const double x0 = t.originX + t.cellX * static_cast<double>(i);
        const double x1 = t.originX + t.cellX * static_cast<double>(i + 1);
        const std::vector<P2>* strip = &drapeTriangle_;
        if (i > 0) {
            clipConvex(*strip, 1.0, 0.0, -x0, drapeTemp_);
            strip = &drapeTemp_;
        }
        if (i < lastCol) {
            clipConvex(*strip, -1.0, 0.0, x1, drapeStrip_);
            strip = &drapeStrip_;
        }
        if (strip->size() < 3) continue;
        // A cell wholly beyond the strip's extent clips it to nothing; it is not clipped at all.
        double stripMinY = std::numeric_limits<double>::infinity();
        double stripMaxY = -std::numeric_limits<double>::infinity();
        for (const P2& p : *strip) {
            if (p.y < stripMinY) stripMinY = p.y;
            if (p.y > stripMaxY) stripMaxY = p.y;
        }
        for (std::int64_t j = j0; j <= j1; ++j) {
            const double y0 = t.originY + t.cellY * static_cast<double>(j);
            const double y1 = t.originY + t.cellY * static_cast<double>(j + 1);
            if ((j < lastRow && y1 < stripMinY) || (j > 0 && y0 > stripMaxY)) continue;
            const std::vector<P2>* cell = strip;
            if (j > 0) {
                clipConvex(*cell, 0.0, 1.0, -y0, drapeCell_);
                cell = &drapeCell_;
            }
            if (j < lastRow) {
                clipConvex(*cell, 0.0, -1.0, y1, cell == strip ? drapeCell_ : drapeSpare_);
                cell = cell == strip ? &drapeCell_ : &drapeSpare_;
            }
            if (cell->size() < 3) continue;
            const double dc = y0 / t.cellY - x0 / t.cellX;
            clipConvex(*cell, da, db, dc, drapeHalf_);
            dropEmptyCorners(drapeHalf_, drapeRounded_);
            if (drapeHalf_.size() >= 3) emitFan(drapeHalf_);
            clipConvex(*cell, -da, -db, -dc, drapeHalf_);
            dropEmptyCorners(drapeHalf_, drapeRounded_);
            if (drapeHalf_.size() >= 3) emitFan(drapeHalf_);
        }
    }
}

// A convex piece on one mesh triangle as a fan, its points lifted onto the mesh and given the
// terrain normal interpolated over the cell. Called only for a meshable grid.
void SceneBuilder::emitFan(const std::vector<P2>& points) {
    const Terrain& t = *terrain;
    const std::size_t n = points.size();
    chargeIndices(3 * (std::uint64_t{n} - 2));
    const std::uint32_t first = nextVertex();
    const bool haveNormals = normals.size() == sampleCount(t);
    const std::size_t cols = static_cast<std::size_t>(t.cols);
    for (const P2& p : points) {
        // One cell lookup serves the height and the normal.
        const CellPosition cp = cellPosition(t, p.x, p.y);
        Vec3 nrm{0.0, 0.0, 1.0};
        if (haveNormals) {
            const Vec3& n00 = normals[cp.j * cols + cp.i];
            const Vec3& n10 = normals[cp.j * cols + cp.i + 1];
            const Vec3& n01 = normals[(cp.j + 1) * cols + cp.i];
            const Vec3& n11 = normals[(cp.j + 1) * cols + cp.i + 1];
            const double w00 = (1 - cp.fx) * (1 - cp.fy);
            const double w10 = cp.fx * (1 - cp.fy);
            const double w01 = (1 - cp.fx) * cp.fy;
            const double w11 = cp.fx * cp.fy;
            const Vec3 m{n00.x * w00 + n10.x * w10 + n01.x * w01 + n11.x * w11,
                         n00.y * w00 + n10.y * w10 + n01.y * w01 + n11.y * w11,
                         n00.z * w00 + n10.z * w10 + n01.z * w01 + n11.z * w11};
            const double len = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
            if (len > 1e-300) nrm = {m.x / len, m.y / len, m.z / len};
        }
        scene->vertices.push_back(Vertex{static_cast<float>(p.x), static_cast<float>(p.y),
                                         t.heightInCell(cp.i, cp.j, cp.fx, cp.fy),
                                         static_cast<float>(nrm.x), static_cast<float>(nrm.y),
                                         static_cast<float>(nrm.z), 0.0f, 0.0f});
    }
    for (std::uint32_t k = 2; k < n; ++k) tri(first, first + k - 1, first + k);
}

}  // namespace ql3d
