#include "ql3d/scene_builder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ql3d/manifest.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/road_ribbon.hpp"
#include "ql3d/terrain.hpp"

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
            if (bridge) {
                rampHeights(points, groundHeight(points.front().x, points.front().y),
                            groundHeight(points.back().x, points.back().y));
            } else {
                for (Vec3& p : points) p.z = groundHeight(p.x, p.y);
            }
            addHeightSamples(scene->roadHeights, points);
            // Cannot refuse: the charge keeps every vertex index far below 32 bits.
            appendRibbon(scene->vertices, scene->indices, points, attributes);
        }
    }
}

}  // namespace ql3d
