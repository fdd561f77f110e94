/*
 * Turns each dataset record into extruded building geometry. A height, wall base and height source
 * are derived per record, then every polygon gets wall quads for each ring, a flat roof and, when
 * raised off the ground, an underside. Vertex z holds the ground level, while u holds the height
 * above it (min at the wall foot, the full height at the top) and v a per-record tint.
 * Ground-level outlines are queued in contacts for contactShadows, and every footprint goes into
 * the shared polygon index.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "mesh_points.hpp"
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

// The values index scene->heightSources directly, so they must stay within 0..3; buildingHeight
// clamps any source read from the attributes into that range.
enum HeightSource : int { kMeasured = 0, kFromLevels = 1, kTypeDefault = 2, kAssumed = 3 };

// One record's height, where its walls start, and where the height came from.
struct BuildingHeight {
    double height = 0.0;
    double min = 0.0;
    int source = kAssumed;
    bool part = false;
};

// With 3D attributes, min, source and part come from the attributes: a src of 2.7 truncates to 2,
// one of -1 clamps to 0, and a missing src gives kTypeDefault. Without them, an unmeasured
// building is taken as 9 tall. The height is then held to 1..1200 and min to at least half a unit
// below it, so a record 0.3 tall becomes 1 with min at most 0.5.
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

// The highest point of the terrain mesh along the closed ring's edges, between their ends:
// along an edge the mesh bends only where the edge crosses its lines.
double highestMeshBetween(const Terrain& t, const std::vector<P2>& ring) {
    // Starts at minus infinity, so an empty ring gives a value that the caller's std::max ignores.
    double best = -std::numeric_limits<double>::infinity();
    const std::size_t n = ring.size();
    if (n == 0) return best;
    // Each end is looked up once and carried on as the next edge's start; the modulo closes the
    // ring back to its first point.
    MeshPoint b = meshPoint(t, ring[0]);
    for (std::size_t k = 0; k < n; ++k) {
        const MeshPoint a = b;
        b = meshPoint(t, ring[(k + 1) % n]);
        forEachMeshCrossing(t, a, b, [&](double, double height) { best = std::max(best, height); });
    }
    return best;
}

}  // namespace

void SceneBuilder::buildings(const ql::Dataset& dataset, bool is3D) {
    // Created on first use and kept, so footprints from several calls share one index.
    if (!footprints) footprints = std::make_unique<PolygonIndex>();
    // A fixed start gives every record the same tint from run to run; the seed advances once per
    // record.
    std::uint32_t seed = 17;
    std::vector<P2> oriented;
    std::vector<P2> points;
    std::vector<std::uint32_t> triangles;
    std::vector<RowCrossing> rowCrossings;
    for (const ql::CountryRecord& record : dataset.records) {
        const BuildingHeight b = buildingHeight(dataset, record, is3D);
        // Tallied per record before its polygons, so a record whose polygons are skipped or fail
        // still counts.
        if (b.part) scene->buildingParts += 1;
        scene->buildingCount += 1;
        scene->heightSources[static_cast<std::size_t>(b.source)] += 1;
        scene->maxBuildingHeight = std::max(scene->maxBuildingHeight, static_cast<float>(b.height));
        const float tint = static_cast<float>(b.source + 0.45 * sceneHash(seed));
        seed += 0x9E3779B1u;

        polygons(dataset, record, [&](const std::vector<std::vector<P2>>& rings) {
            // The walls start at the lowest ground under the outline; the roof stands its height
            // above the highest ground under it (along every ring, where the rings cross the
            // mesh's lines, and at the grid samples inside, the flat roof's only places to meet
            // the mesh), so that on a slope or a hill it stays above the terrain at any
            // exaggeration. A courtyard is not under the roof. On flat ground both are the same.
            double base = std::numeric_limits<double>::infinity();
            double top = -std::numeric_limits<double>::infinity();
            for (const P2& p : rings[0]) {
                const double ground = groundHeight(p.x, p.y);
                base = std::min(base, ground);
                top = std::max(top, ground);
            }
            // An empty outer ring leaves base infinite; such a polygon adds nothing, not even a
            // footprint.
            if (!std::isfinite(base)) return;
            if (hasTerrain && meshableGrid(*terrain)) {
                for (std::size_t r = 0; r < rings.size(); ++r) {
                    // The outer ring's own points were already sampled above, so only the holes'
                    // points are read here.
                    if (r > 0) {
                        for (const P2& p : rings[r]) top = std::max(top, groundHeight(p.x, p.y));
                    }
                    top = std::max(top, highestMeshBetween(*terrain, rings[r]));
                }
                top = std::max(top, highestSampleInside(*terrain, rings, rowCrossings));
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
                // Only outlines at ground level get a contact shadow, and they are stored
                // counter-clockwise, as the edge normals in contactShadows require.
                if (r == 0 && b.min < 0.5) contacts.push_back({oriented, base, b.height});

                const std::size_t n = oriented.size();
                // Walls are counted with the same 1e-6 length test as the emitting loop, so the
                // charged indices match the six that each wall emits.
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
                    // The right-hand normal points out of a counter-clockwise outline: the edge
                    // (0,0) to (1,0), with the interior above it, gives (0,-1). On a clockwise
                    // hole it points into the courtyard.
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

            // The walls are already emitted at this point; a failed triangulation only leaves out
            // the roof and underside.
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
                // The last two corners are swapped so the underside winds the other way and faces
                // down, matching its -1 normal.
                tri(under + triangles[k], under + triangles[k + 2], under + triangles[k + 1]);
            }
        });
    }
}

}  // namespace ql3d
