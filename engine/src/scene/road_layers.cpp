#include "ql3d/scene_builder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ql3d/manifest.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/road_ribbon.hpp"
#include "ql3d/terrain.hpp"
#include "mesh_points.hpp"

// Paths, streets and rails as flat ribbons on the terrain, bridges as straight ramps between
// their ends, and the heights of every drawn line for laying routes on roads and bridges.
namespace ql3d {

namespace {

constexpr std::size_t kRoadsLayer = 0;  // of the regional map's layers

// Indices of the ribbon of a line of `points` points: six per segment, saturating.
std::uint64_t ribbonIndices(std::uint64_t points) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    if (points < 2) return 0;
    if (points - 1 > kMax / 6) return kMax;
    return 6 * (points - 1);
}

// A bridge deck: a straight ramp from z0 at the first point to z1 at the last, by horizontal
// distance along the line, whatever lies below.
void rampHeights(std::vector<Vec3>& points, double z0, double z1) {
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    }
    double s = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) s += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
        points[i].z = length > 0.0 ? z0 + (z1 - z0) * s / length : z0;
    }
}

// The right and left edge of point i at road width factor 1, where the shader puts its two
// vertices.
std::pair<P2, P2> edgesOf(const std::vector<Vec3>& points, std::size_t i, double halfWidth) {
    const P2 o = ribbonOffset(points, i);
    return {{points[i].x - o.x * halfWidth, points[i].y - o.y * halfWidth},
            {points[i].x + o.x * halfWidth, points[i].y + o.y * halfWidth}};
}

// The highest ground under the cross-section from the right edge to the left one.
double highestAcross(const Terrain& t, const MeshPoint& right, const MeshPoint& left) {
    double high =
        std::max(t.heightOnMesh(right.at.x, right.at.y), t.heightOnMesh(left.at.x, left.at.y));
    forEachMeshCrossing(t, right, left, [&](double, double height) {
        high = std::max(high, height);
    });
    return high;
}

double crossSectionHeight(const Terrain& t, const std::vector<Vec3>& points, std::size_t i,
                          double halfWidth) {
    const auto [right, left] = edgesOf(points, i, halfWidth);
    return highestAcross(t, meshPoint(t, right), meshPoint(t, left));
}

// Scratch of groundUnderRibbon.
struct RibbonScratch {
    std::vector<MeshPoint> edges;  // right and left edge of each point
    std::vector<Vec3> samples;
};

// A ribbon on the ground over its whole width, also between its points. The shader widens
// both vertices of a point sideways at the point's height and scales every height by the
// exaggeration, terrain and ribbon alike, so a ribbon above the unexaggerated mesh stays above
// it at any exaggeration. Each point starts at the highest ground across its cross-section;
// where the mesh still pokes through a piece between two points (a crest, a bend of the
// mesh), both ends of the piece rise by that much. Raising a point only lifts the pieces
// already done, so one pass suffices; a plain slope or a dip needs no rise at all.
//
//   L_k ------- L_k+1     A piece is drawn as the triangles (R_k, R_k+1, L_k) and
//    |  \          |      (L_k, R_k+1, L_k+1), each flat. At its corners and on its two
//    |     \       |      cross-sections it lies at the height of its point, on the ground
//    |        \    |      already; inside, the mesh can only poke through where it bends:
//   R_k ------- R_k+1     on the long edges, on the diagonal, at grid samples within.
void groundUnderRibbon(const Terrain& t, double halfWidth, std::vector<Vec3>& points,
                       RibbonScratch& scratch) {
    const std::size_t n = points.size();
    std::vector<MeshPoint>& edges = scratch.edges;
    edges.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto [right, left] = edgesOf(points, i, halfWidth);
        edges[2 * i] = meshPoint(t, right);
        edges[2 * i + 1] = meshPoint(t, left);
        points[i].z = highestAcross(t, edges[2 * i], edges[2 * i + 1]);
    }
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double z0 = points[k].z;
        const double z1 = points[k + 1].z;
        const MeshPoint& r0 = edges[2 * k];
        const MeshPoint& l0 = edges[2 * k + 1];
        const MeshPoint& r1 = edges[2 * k + 2];
        const MeshPoint& l1 = edges[2 * k + 3];
        // Where no sample of the cells below reaches the piece, nothing pokes through.
        if (meshCeiling(t, std::span(edges).subspan(2 * k, 4)) <= std::min(z0, z1)) continue;
        double deficit = 0.0;
        // Along an edge from a point k corner (s = 0) to a point k + 1 corner (s = 1).
        auto edge = [&](double s, double height) {
            deficit = std::max(deficit, height - (z0 + (z1 - z0) * s));
        };
        forEachMeshCrossing(t, r0, r1, edge);
        forEachMeshCrossing(t, l0, l1, edge);
        forEachMeshCrossing(t, l0, r1, edge);
        // Inside a triangle with corner a of one point and b, c of the other; aIsNext: a is
        // of point k + 1.
        auto inside = [&](const MeshPoint& ma, const MeshPoint& mb, const MeshPoint& mc,
                          bool aIsNext) {
            const P2& a = ma.at;
            const P2& b = mb.at;
            const P2& c = mc.at;
            const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (!(std::abs(area) > 0.0)) return;  // draws nothing
            scratch.samples.clear();
            meshSamplesIn(t, ma, mb, mc, scratch.samples);
            for (const Vec3& q : scratch.samples) {
                const double wa =
                    std::clamp(((b.x - q.x) * (c.y - q.y) - (b.y - q.y) * (c.x - q.x)) / area,
                               0.0, 1.0);
                const double next = aIsNext ? wa : 1.0 - wa;  // weight of point k + 1
                deficit = std::max(deficit, q.z - (z0 + (z1 - z0) * next));
            }
        };
        inside(r1, l0, r0, true);
        inside(l0, r1, l1, false);
        if (deficit > 0.0) {
            points[k].z += deficit;
            points[k + 1].z += deficit;
        }
    }
}

// One sample per point with the direction of the segment leaving it, and the last point with
// the direction of the segment reaching it.
void addHeightSamples(RoadHeightIndex& index, const std::vector<Vec3>& points) {
    const std::size_t n = points.size();
    if (n < 2) return;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double dx = points[i + 1].x - points[i].x;
        const double dy = points[i + 1].y - points[i].y;
        if (std::hypot(dx, dy) > 0.0) index.add(points[i].x, points[i].y, points[i].z, dx, dy);
    }
    const Vec3& last = points[n - 1];
    const Vec3& before = points[n - 2];
    index.add(last.x, last.y, last.z, last.x - before.x, last.y - before.y);
}

}  // namespace

void SceneBuilder::buildRoadLayers() {
    const bool is3D = !package->roads3d.records.empty();
    const ql::Dataset& dataset = is3D ? package->roads3d : package->layers[kRoadsLayer];
    constexpr std::array<std::pair<Layer, LineKind>, 3> kOrder = {{
        {Layer::Paths, LineKind::Paths},
        {Layer::Streets, LineKind::Streets},
        {Layer::Rails, LineKind::Rails},
    }};
    for (const auto& [layer, kind] : kOrder) {
        beginLayer(layer);
        roads(dataset, is3D, kind);
        endLayer();
    }
}

void SceneBuilder::roads(const ql::Dataset& dataset, bool is3D, LineKind kind) {
    if (dataset.records.empty()) return;
    // With terrain, points stay within one terrain cell of each other so ribbons follow the mesh.
    const double spacing =
        hasTerrain ? 0.9 * std::min(std::abs(terrain->cellX), std::abs(terrain->cellY)) : 40.0;

    std::vector<P2> line;
    std::vector<Vec3> points;
    RibbonScratch scratch;
    for (const ql::CountryRecord& record : dataset.records) {
        const std::string cls = dataset.str(record.featureClass);
        if (cls.empty() || skipHighway(cls)) continue;
        const bool rail = isRail(cls);
        if ((kind == LineKind::Rails) != rail) continue;
        if (!rail && (kind == LineKind::Paths) != isPath(cls)) continue;

        bool bridge = false;
        if (is3D) {
            const char* attributes = dataset.str(record.attributes3d);
            if (ql3dNumber(attributes, "tunnel", 0.0) > 0.5) {
                ++scene->tunnelsSkipped;
                continue;
            }
            bridge = ql3dNumber(attributes, "bridge", 0.0) > 0.5;
        }

        double halfWidth = 0.0;
        double importance = 0.0;
        if (rail) {
            halfWidth = cls == "tram" ? 0.9 : 1.4;
        } else {
            roadClass(cls, halfWidth, importance);
        }
        switch (kind) {
            case LineKind::Rails:
                ++scene->railCount;
                break;
            case LineKind::Streets:
                ++scene->streetCount;
                break;
            case LineKind::Paths:
                ++scene->pathCount;
                break;
        }
        if (bridge) ++scene->bridgeCount;

        const RibbonAttributes attributes[1] = {{halfWidth, importance}};
        const std::size_t firstRing = std::min<std::size_t>(record.firstRing, dataset.rings.size());
        const std::size_t endRing =
            firstRing + std::min<std::size_t>(record.ringCount, dataset.rings.size() - firstRing);
        for (std::size_t r = firstRing; r < endRing; ++r) {
            const ql::RingRecord& ring = dataset.rings[r];
            if ((ring.kind & 2u) == 0) continue;
            local(dataset, ring, line);
            if (line.size() < 2) continue;
            // Counted before anything is allocated: a tiny terrain cell or a far-flung line
            // would otherwise ask for billions of points.
            const std::uint64_t count = densifiedPointCount(line, spacing);
            chargeIndices(ribbonIndices(count));
            densifyLine(line, spacing, points);
            if (!hasTerrain) {
                for (Vec3& p : points) p.z = terrain->minHeight;
            } else if (bridge) {
                // The deck ends clear the ground across their width; between them it spans.
                rampHeights(points,
                            crossSectionHeight(*terrain, points, 0, halfWidth),
                            crossSectionHeight(*terrain, points, points.size() - 1, halfWidth));
            } else {
                groundUnderRibbon(*terrain, halfWidth, points, scratch);
            }
            addHeightSamples(scene->roadHeights, points);
            // Cannot refuse: the charge keeps every vertex index far below 32 bits.
            appendRibbon(scene->vertices, scene->indices, points, attributes);
        }
    }
}

}  // namespace ql3d
