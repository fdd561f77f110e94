/*
 * Draws raised buildings for a tilted view in three loops. The first keeps buildings that have a
 * world copy near the raster, a large enough projected box, and an anchor and roof points that all
 * project; it then stable-sorts them from far to near by anchor depth. The second paints every
 * kept footprint, moved by a share of its height, as a dark shadow. Every shadow is therefore
 * drawn before any wall. The third paints each building's walls and then its roof in the same
 * far-to-near order, so nearer buildings cover farther ones.
 */
#include "map/studio_buildings.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "map/detail_metrics.hpp"
#include "map/map_geometry.hpp"
#include "ql/building_height.hpp"

namespace ql::drawing {

namespace {

constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kMetresPerDegree = 111319.49079327358;
// The latitude limit of the square Web Mercator world.
constexpr double kMercatorMaxLat = 85.0511287798;

// A building that survived the checks, drawn in depth order.
struct Shape {
    // Index into the records, used by both drawing loops.
    std::size_t index = 0;
    double depth = 0.0;  // of the anchor; larger is farther
    double height = 0.0;
    double strength = 0.0;
    double shift = 0.0;  // of the visible world copy
};

// One closed ring on the ground and at roof height.
struct Ring {
    // ground and roof share indices, point for point.
    std::vector<gfx::Point> ground;
    std::vector<gfx::Point> roof;
    // inner comes from kind bit 1. group ties inner rings to their outer ring's winding.
    bool inner = false;
    std::uint32_t group = 0;
};

// Twice the signed area; its sign gives the winding in pixel coordinates.
double shoelace(const gfx::Point* p, std::size_t n) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const gfx::Point& a = p[i];
        const gfx::Point& b = p[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

double metresPerDegree(const CountryRecord& record, const View& view) {
    // Only projection 1 scales by the cosine of the record's larger absolute latitude, capped at
    // the Mercator limit. Example: 60° gives about 55660 m per degree.
    if (view.projection != 1) return kMetresPerDegree;
    const double lat = std::max(std::fabs(static_cast<double>(record.minLat)),
                                std::fabs(static_cast<double>(record.maxLat)));
    return kMetresPerDegree * std::cos(std::min(lat, kMercatorMaxLat) * kRad);
}

// Every point of every closed ring raised to the roof must project.
bool roofProjects(const Dataset& data, RingSpan rings, const Projector& projector, double shift,
                  double height, std::vector<Point>& scratch) {
    for (const RingRecord* ring = rings.begin; ring != rings.end; ++ring) {
        if (ring->kind & 2u) continue;
        data.decodeRing(*ring, &scratch);
        for (const Point& p : scratch) {
            double x = 0.0;
            double y = 0.0;
            // One unprojectable or non-finite roof point drops the whole building.
            if (!projector.projectElevated(p.lon + shift, p.lat, height, &x, &y) ||
                !std::isfinite(x) || !std::isfinite(y)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

void studioBuildings(gfx::Context& context, const Dataset& buildings, const Projector& projector,
                     const View& view, const RegionalStyle& style, double s, int* count) {
    const double q = detailMetrics(projector, view).q;
    const double s2 = s * s;
    const double zoomFade = smoothstep01((q - 0.14) / 0.2);
    // Nothing is drawn while q is below about 0.14.
    if (!(zoomFade > 0.002)) return;
    const double W = view.width;
    const double H = view.height;
    const double cx = projector.centerX;
    const double cy = projector.centerY;
    // reach is the distance from the projection centre to the farthest raster edge. outside is how
    // far the centre lies beyond the raster, 0 when it is inside. Example: 1920×1080 centred at
    // (960, 540) gives reach 960, outside 0 and reachFactor ≈ 1.56.
    const double reach =
        std::max({std::fabs(W - cx), std::fabs(cx), std::fabs(cy), std::fabs(H - cy)});
    const double outside = std::max({0.0, -cx, cx - W, -cy, cy - H});
    const double reachFactor = reach / (1.6 * std::max(H, 1.0)) + 1.0;

    std::vector<Point> scratch;
    std::vector<Shape> shapes;
    for (std::size_t index = 0; index < buildings.records.size(); ++index) {
        const CountryRecord& record = buildings.records[index];
        const double h = regionalBuildingHeight(buildings, record);
        // Building height converted from metres to degrees to pixels, divided by
        // Projector::kDepthFloor, so the margin grows with how far a roof can reach.
        const double lift = h * projector.pixelsPerDegree / metresPerDegree(record, view) /
                            Projector::kDepthFloor;
        // At least 160·s, so that a raised roof can still reach into the raster from a footprint
        // outside it.
        const double margin = std::max(outside + reachFactor * lift, 160.0 * s);
        const double shift = firstVisibleShift(record, projector, view, margin, true);
        if (std::isnan(shift)) continue;
        const double area = projectedArea(record, projector, view.centerLon);
        // The same area ramp as the flat buildings, from 1.5·s² to 9·s².
        const double strength = zoomFade * smoothstep01((area - 1.5 * s2) / (7.5 * s2));
        if (!(strength > 0.002)) continue;
        double ax = 0.0;
        double ay = 0.0;
        double depth = 0.0;
        // The anchor's ground depth is the sort key; a failed projection or non-finite depth drops
        // the building.
        if (!projector.projectElevated(record.anchorLon + shift, record.anchorLat, 0.0, &ax, &ay,
                                       &depth) ||
            !std::isfinite(depth)) {
            continue;
        }
        if (!roofProjects(buildings, ringsOf(buildings, record), projector, shift, h, scratch)) {
            continue;
        }
        shapes.push_back({index, depth, h, strength, shift});
    }
    // Farther buildings come first. The stable sort keeps record order among equal depths.
    std::stable_sort(shapes.begin(), shapes.end(),
                     [](const Shape& a, const Shape& b) { return a.depth > b.depth; });

    const double baseAlpha = drawing::clampNaNLow(style.buildingColor.a, 0.0, 1.0);
    const Rgba black{0.0, 0.0, 0.0, 1.0};
    gfx::Path path;
    for (const Shape& shape : shapes) {
        const CountryRecord& record = buildings.records[shape.index];
        // The shadow is moved 0.42·height metres east and 0.35·height metres south, converted to
        // degrees. Example: a 20 m building moves about 0.0000629° in latitude.
        const double dLon =
            0.42 * shape.height / (std::max(std::cos(record.anchorLat * kRad), 0.087) * 111320.0);
        const double dLat = 0.35 * shape.height / 111320.0;
        path.clear();
        bool ok = true;
        const RingSpan rings = ringsOf(buildings, record);
        // A single failing point abandons the whole shadow, and ok also stops the ring loop.
        for (const RingRecord* ring = rings.begin; ring != rings.end && ok; ++ring) {
            if (ring->kind & 2u) continue;
            buildings.decodeRing(*ring, &scratch);
            for (std::size_t i = 0; i < scratch.size(); ++i) {
                double x = 0.0;
                double y = 0.0;
                ok = projector.projectClamped(scratch[i].lon + dLon + shape.shift,
                                              scratch[i].lat - dLat, x, y) &&
                     std::isfinite(x) && std::isfinite(y);
                if (!ok) break;
                if (i == 0) {
                    path.moveTo(x, y);
                } else {
                    path.lineTo(x, y);
                }
            }
            // Only a completed, non-empty ring is closed.
            if (ok && !scratch.empty()) path.close();
        }
        if (!ok || path.empty()) continue;
        // Shadow alpha is strength × 0.13 × building alpha; the outline uses 30 % of that.
        const double alpha = shape.strength * 0.13 * baseAlpha;
        context.fillPath(path, toRgba32(black, alpha));
        context.setStrokeWidth(2.5 * s);
        context.strokePath(path, toRgba32(black, 0.3 * alpha));
    }

    std::vector<Ring> ringList;
    gfx::Path wall;
    std::vector<std::pair<std::uint32_t, double>> orientation;
    const Rgba& color = style.buildingColor;
    for (const Shape& shape : shapes) {
        const CountryRecord& record = buildings.records[shape.index];
        const RingSpan rings = ringsOf(buildings, record);
        ringList.clear();
        orientation.clear();
        path.clear();
        bool ok = true;
        for (const RingRecord* entry = rings.begin; entry != rings.end && ok; ++entry) {
            if (entry->kind & 2u) continue;
            buildings.decodeRing(*entry, &scratch);
            // Here rings with fewer than three points are skipped, unlike in the shadow loop.
            if (scratch.size() < 3) continue;
            Ring ring;
            ring.inner = (entry->kind & 1u) != 0;
            ring.group = entry->group;
            for (const Point& p : scratch) {
                gfx::Point g;
                gfx::Point r;
                // Both the ground point and the roof point must project. One failure skips the
                // whole building through the continue after the loop.
                ok = projector.project(p.lon + shape.shift, p.lat, g.x, g.y) &&
                     projector.projectElevated(p.lon + shape.shift, p.lat, shape.height, &r.x,
                                               &r.y) &&
                     gfx::isFinite(g) && gfx::isFinite(r);
                if (!ok) break;
                ring.ground.push_back(g);
                ring.roof.push_back(r);
            }
            if (!ok) break;
            // Only outer rings record the winding sign of their ground ring, one entry per group.
            if (!ring.inner) {
                const double o =
                    shoelace(ring.ground.data(), ring.ground.size()) >= 0.0 ? 1.0 : -1.0;
                orientation.emplace_back(ring.group, o);
            }
            // The roof path takes the roof points of every ring, inner rings included.
            path.moveTo(ring.roof[0].x, ring.roof[0].y);
            for (std::size_t i = 1; i < ring.roof.size(); ++i)
                path.lineTo(ring.roof[i].x, ring.roof[i].y);
            path.close();
            ringList.push_back(std::move(ring));
        }
        if (!ok) continue;

        for (const Ring& ring : ringList) {
            double o = 0.0;
            // A ring takes its group's outer winding; the last match wins. With no outer ring in
            // its group, o stays 0 and none of its walls pass the test below.
            for (const auto& [group, value] : orientation) {
                if (group == ring.group) o = value;
            }
            const std::size_t n = ring.ground.size();
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t j = (i + 1) % n;
                // A wall is kept only when its quad winds the same way as its outer ring and
                // encloses more than 0.025·s² px²; the threshold 0.05·s² applies to twice the
                // area.
                const gfx::Point quad[4] = {ring.ground[i], ring.ground[j], ring.roof[j],
                                            ring.roof[i]};
                // Walls facing away and slivers stay hidden.
                if (!(shoelace(quad, 4) * o > 0.05 * s2)) continue;
                // The shade follows the direction of the wall's ground edge and ranges from 0.43
                // to 0.73 of the building colour.
                const double shade =
                    0.58 +
                    0.15 * std::cos(std::atan2(quad[1].y - quad[0].y, quad[1].x - quad[0].x) + 0.7);
                wall.clear();
                wall.moveTo(quad[0].x, quad[0].y);
                for (int k = 1; k < 4; ++k) wall.lineTo(quad[k].x, quad[k].y);
                wall.close();
                // Only RGB is shaded; strength enters as the alpha factor.
                const Rgba shaded{color.r * shade, color.g * shade, color.b * shade, color.a};
                context.fillPath(wall, toRgba32(shaded, shape.strength));
            }
        }
        // The roof is 0.055 lighter per channel, capped at 1. It is filled after all of this
        // building's walls, so it covers them.
        const Rgba roof{std::min(color.r + 0.055, 1.0), std::min(color.g + 0.055, 1.0),
                        std::min(color.b + 0.055, 1.0), color.a};
        context.fillPath(path, toRgba32(roof, shape.strength));
        context.setStrokeWidth(0.55 * s);
        context.strokePath(path, toRgba32(style.outlineColor, shape.strength * 0.7));
        // A building counts only when its roof path has a ring. The count is added to the caller's
        // value.
        if (!path.empty() && count) ++*count;
    }
}

}  // namespace ql::drawing
