#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "polygon_index.hpp"
#include "ql/building_height.hpp"
#include "ql3d/manifest.hpp"
#include "ql3d/ring.hpp"
#include "ql3d/scene_builder.hpp"
#include "ql3d/terrain.hpp"
#include "ql3d/triangulate.hpp"
#include "scene_hash.hpp"
#include "terrain_grid.hpp"

namespace ql3d {

namespace {

enum HeightSource : int { kMeasured = 0, kFromLevels = 1, kTypeDefault = 2, kAssumed = 3 };

// One record's height, where its walls start, and where the height came from.
struct BuildingHeight {
    double height = 0.0;
    double min = 0.0;
    int source = kAssumed;
    bool part = false;
};

BuildingHeight buildingHeight(const ql::Dataset& dataset, const ql::CountryRecord& record,
                              bool is3D) {
    BuildingHeight b;
    bool measured = false;
    b.height = ql::regionalBuildingHeight(dataset, record, &measured);
    if (is3D) {
        const char* attributes = dataset.str(record.attributes3d);
        b.min = ql3dNumber(attributes, "min", 0.0);
        const double source = std::trunc(ql3dNumber(attributes, "src", kTypeDefault));
        b.source = static_cast<int>(std::clamp(source, 0.0, 3.0));
        b.part = ql3dNumber(attributes, "part", 0.0) > 0.5;
    } else {
        if (!measured) b.height = 9.0;
        b.source = measured ? kFromLevels : kAssumed;
    }
    b.height = std::clamp(b.height, 1.0, 1200.0);
    b.min = std::clamp(b.min, 0.0, b.height - 0.5);
    return b;
}

Vertex buildingVertex(const P2& p, double z, double nx, double ny, double nz, double u, float v) {
    return Vertex{static_cast<float>(p.x), static_cast<float>(p.y),
                  static_cast<float>(z),   static_cast<float>(nx),
                  static_cast<float>(ny),  static_cast<float>(nz),
                  static_cast<float>(u),   v};
}

// The highest point of the terrain mesh along the closed ring's edges, between their ends. Along
// an edge the mesh is flat between the places where the edge crosses a column line, a row line
// or a cell diagonal (gx - gy whole), so its highest point is at an end or at one of those
// crossings, where the mesh height is a blend of the two samples of that line. Only crossings
// within the grid's span count (outside it the mesh repeats its edge), which bounds the work
// for any ring and lets whole values be counted in integers. The grid must be meshable.
double highestMeshBetween(const Terrain& t, const std::vector<P2>& ring) {
    double best = -std::numeric_limits<double>::infinity();
    const std::size_t n = ring.size();
    if (n == 0) return best;
    const std::size_t cols = static_cast<std::size_t>(t.cols);
    const std::int64_t lastCol = t.cols - 1;
    const std::int64_t lastRow = t.rows - 1;
    auto at = [&](std::int64_t col, std::int64_t row) {
        return static_cast<double>(
            t.heights[static_cast<std::size_t>(row) * cols + static_cast<std::size_t>(col)]);
    };
    auto blend = [](double h0, double h1, double f) { return h0 + f * (h1 - h0); };
    // Every whole value w in lo..hi that c passes from c0 to c1, with its fraction of the edge.
    // NaN fails the range test; within lo..hi truncation and one step give ceil and floor.
    auto crossings = [](double c0, double c1, std::int64_t lo, std::int64_t hi, auto&& visit) {
        const double from = std::max(std::min(c0, c1), static_cast<double>(lo));
        const double to = std::min(std::max(c0, c1), static_cast<double>(hi));
        if (!(from <= to) || c0 == c1) return;
        std::int64_t first = static_cast<std::int64_t>(from);
        if (static_cast<double>(first) < from) ++first;
        std::int64_t last = static_cast<std::int64_t>(to);
        if (static_cast<double>(last) > to) --last;
        for (std::int64_t w = first; w <= last; ++w) {
            visit(w, (static_cast<double>(w) - c0) / (c1 - c0));
        }
    };
    const double toCol = 1.0 / t.cellX;
    const double toRow = 1.0 / t.cellY;
    double bx = (ring[0].x - t.originX) * toCol;
    double by = (ring[0].y - t.originY) * toRow;
    for (std::size_t k = 0; k < n; ++k) {
        const P2& b = ring[(k + 1) % n];
        const double ax = bx, ay = by;
        bx = (b.x - t.originX) * toCol;
        by = (b.y - t.originY) * toRow;
        crossings(ax, bx, 0, lastCol, [&](std::int64_t col, double f) {
            const double gy = std::clamp(ay + f * (by - ay), 0.0, static_cast<double>(lastRow));
            const std::int64_t row = std::min(static_cast<std::int64_t>(gy), lastRow - 1);
            best = std::max(best, blend(at(col, row), at(col, row + 1), gy - row));
        });
        crossings(ay, by, 0, lastRow, [&](std::int64_t row, double f) {
            const double gx = std::clamp(ax + f * (bx - ax), 0.0, static_cast<double>(lastCol));
            const std::int64_t col = std::min(static_cast<std::int64_t>(gx), lastCol - 1);
            best = std::max(best, blend(at(col, row), at(col + 1, row), gx - col));
        });
        // A diagonal crossing off the grid lies, clamped, on the grid's edge, where the column
        // and row crossings already look.
        crossings(ax - ay, bx - by, -lastRow, lastCol, [&](std::int64_t d, double f) {
            const double gx = ax + f * (bx - ax);
            if (!(gx >= 0.0 && gx < static_cast<double>(lastCol))) return;
            const std::int64_t col = static_cast<std::int64_t>(gx);
            const std::int64_t row = col - d;
            if (row < 0 || row + 1 > lastRow) return;
            best = std::max(best, blend(at(col, row), at(col + 1, row + 1), gx - col));
        });
    }
    return best;
}

}  // namespace

void SceneBuilder::buildings(const ql::Dataset& dataset, bool is3D) {
    if (!footprints) footprints = std::make_unique<PolygonIndex>();
    std::uint32_t seed = 17;
    std::vector<P2> oriented;
    std::vector<P2> points;
    std::vector<std::uint32_t> triangles;
    for (const ql::CountryRecord& record : dataset.records) {
        const BuildingHeight b = buildingHeight(dataset, record, is3D);
        if (b.part) scene->buildingParts += 1;
        scene->buildingCount += 1;
        scene->heightSources[static_cast<std::size_t>(b.source)] += 1;
        scene->maxBuildingHeight = std::max(scene->maxBuildingHeight, static_cast<float>(b.height));
        const float tint = static_cast<float>(b.source + 0.45 * sceneHash(seed));
        seed += 0x9E3779B1u;

        polygons(dataset, record, [&](const std::vector<std::vector<P2>>& rings) {
            // The walls start at the lowest ground under the outline; the roof stands its height
            // above the highest ground along every ring, so that on a slope it stays above the
            // terrain at any exaggeration. On flat ground both are the same.
            double base = std::numeric_limits<double>::infinity();
            double top = -std::numeric_limits<double>::infinity();
            for (const P2& p : rings[0]) {
                const double ground = groundHeight(p.x, p.y);
                base = std::min(base, ground);
                top = std::max(top, ground);
            }
            if (!std::isfinite(base)) return;
            if (hasTerrain && meshableGrid(*terrain)) {
                for (std::size_t r = 0; r < rings.size(); ++r) {
                    if (r > 0) {
                        for (const P2& p : rings[r]) top = std::max(top, groundHeight(p.x, p.y));
                    }
                    top = std::max(top, highestMeshBetween(*terrain, rings[r]));
                }
            }
            markRoof(rings[0], top, b.height);
            footprints->add(rings);

            for (std::size_t r = 0; r < rings.size(); ++r) {
                if (rings[r].size() < 3) continue;
                // Outer ring counter-clockwise, holes clockwise: wall normals then face out.
                oriented = rings[r];
                const double area = signedArea(oriented);
                if (r == 0 ? area < 0.0 : area > 0.0)
                    std::reverse(oriented.begin(), oriented.end());
                if (r == 0 && b.min < 0.5) contacts.push_back({oriented, base, b.height});

                const std::size_t n = oriented.size();
                std::uint64_t walls = 0;
                for (std::size_t k = 0; k < n; ++k) {
                    const P2& p = oriented[k];
                    const P2& q = oriented[(k + 1) % n];
                    if (std::hypot(q.x - p.x, q.y - p.y) >= 1e-6) ++walls;
                }
                chargeIndices(6 * walls);
                for (std::size_t k = 0; k < n; ++k) {
                    const P2& p = oriented[k];
                    const P2& q = oriented[(k + 1) % n];
                    const double len = std::hypot(q.x - p.x, q.y - p.y);
                    if (len < 1e-6) continue;
                    const double nx = (q.y - p.y) / len;
                    const double ny = -(q.x - p.x) / len;
                    const std::uint32_t v = nextVertex();
                    scene->vertices.push_back(buildingVertex(p, base, nx, ny, 0, b.min, tint));
                    scene->vertices.push_back(buildingVertex(q, base, nx, ny, 0, b.min, tint));
                    scene->vertices.push_back(buildingVertex(q, top, nx, ny, 0, b.height, tint));
                    scene->vertices.push_back(buildingVertex(p, top, nx, ny, 0, b.height, tint));
                    tri(v, v + 1, v + 2);
                    tri(v, v + 2, v + 3);
                }
            }

            if (!triangulatePolygon(rings, points, triangles)) {
                scene->failedPolygons += 1;
                return;
            }
            const bool bottom = b.min > 0.5;
            chargeIndices(bottom ? 2 * std::uint64_t{triangles.size()} : triangles.size());
            const std::uint32_t roof = nextVertex();
            for (const P2& p : points) {
                scene->vertices.push_back(buildingVertex(p, top, 0, 0, 1, b.height, tint));
            }
            for (std::size_t k = 0; k + 2 < triangles.size(); k += 3) {
                tri(roof + triangles[k], roof + triangles[k + 1], roof + triangles[k + 2]);
            }
            if (!bottom) return;
            const std::uint32_t under = nextVertex();
            for (const P2& p : points) {
                scene->vertices.push_back(buildingVertex(p, base, 0, 0, -1, b.min, tint));
            }
            for (std::size_t k = 0; k + 2 < triangles.size(); k += 3) {
                tri(under + triangles[k], under + triangles[k + 2], under + triangles[k + 1]);
            }
        });
    }
}

}  // namespace ql3d
