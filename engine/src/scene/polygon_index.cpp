/*
 * Files polygons in a spatial hash of square cells so that a point query tests only nearby
 * polygons. add copies every ring into shared flat arrays and records the polygon by index. A
 * polygon whose outer-ring bounding box spans more than kMaxFiledCells cells goes to large_ as a
 * cell range; any other is listed under each cell it covers. contains checks the point's own cell
 * list, then every large range. Each candidate gets a bounding-box check and an even-odd test over
 * all of its rings.
 */
#include "polygon_index.hpp"

#include <algorithm>
#include <cmath>

#include "grid_index.hpp"

namespace ql3d {

namespace {

// The cell side, in the units of P2 coordinates.
constexpr double kCell = 200.0;
// Polygons covering more cells than this are tested by their cell range.
constexpr std::int64_t kMaxFiledCells = 256;
// Cell indices are clamped to ±2^40, so the widths and heights of ranges stay far inside int64.
constexpr std::int64_t kCellLimit = std::int64_t{1} << 40;

std::int64_t cellOf(double v) {
    return clampToIndex(std::floor(v / kCell), -kCellLimit, kCellLimit);
}

std::uint64_t cellKey(std::int64_t cx, std::int64_t cy) {
    // Only the low 32 bits of each index enter the key. Cells 2^32 apart share a list, and
    // inside() still tests every polygon exactly.
    return (std::uint64_t{static_cast<std::uint32_t>(cx)} << 32) | static_cast<std::uint32_t>(cy);
}

// Whether a horizontal ray from p crosses the closed ring of n points an odd number of times.
bool oddCrossings(const P2* ring, std::size_t n, const P2& p) {
    bool odd = false;
    // j starts at n - 1, so the first edge closes the ring; n must not be zero, and both callers
    // skip empty rings.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const P2& a = ring[i];
        const P2& b = ring[j];
        // An edge counts when its ends lie on opposite sides of p's horizontal line (one end
        // strictly above) and it crosses that line east of p. So a vertex on the line counts for
        // only one of its edges.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            odd = !odd;
        }
    }
    return odd;
}

}  // namespace

bool insideEvenOdd(const std::vector<std::vector<P2>>& rings, const P2& p) {
    bool inside = false;
    for (const std::vector<P2>& ring : rings) {
        if (!ring.empty() && oddCrossings(ring.data(), ring.size(), p)) inside = !inside;
    }
    return inside;
}

void PolygonIndex::add(const std::vector<std::vector<P2>>& rings) {
    if (rings.empty() || rings[0].size() < 3) return;
    const RingBox box = ringBounds(rings[0]);
    // The cells use the outer ring's box only. all also spans the holes and serves the rejection
    // test in inside().
    RingBox all = box;
    for (std::size_t r = 1; r < rings.size(); ++r) {
        if (rings[r].empty()) continue;
        const RingBox hole = ringBounds(rings[r]);
        all = {std::min(all.minX, hole.minX), std::min(all.minY, hole.minY),
               std::max(all.maxX, hole.maxX), std::max(all.maxY, hole.maxY)};
    }
    const std::uint32_t id = static_cast<std::uint32_t>(polygons_.size());
    polygons_.push_back({rings_.size(), rings.size(), all});
    for (const std::vector<P2>& ring : rings) {
        rings_.push_back({points_.size(), ring.size()});
        points_.insert(points_.end(), ring.begin(), ring.end());
    }
    const CellRange range{cellOf(box.minX), cellOf(box.minY), cellOf(box.maxX), cellOf(box.maxY),
                          id};
    const std::int64_t w = range.x1 - range.x0 + 1;
    const std::int64_t h = range.y1 - range.y0 + 1;
    // Example: 10 by 10 cells (100) are filed cell by cell; 20 by 20 (400) go to large_. w and h
    // are tested first, so w * h cannot overflow.
    if (w > kMaxFiledCells || h > kMaxFiledCells || w * h > kMaxFiledCells) {
        large_.push_back(range);
        return;
    }
    for (std::int64_t cx = range.x0; cx <= range.x1; ++cx) {
        for (std::int64_t cy = range.y0; cy <= range.y1; ++cy) {
            cells_[cellKey(cx, cy)].push_back(id);
        }
    }
}

// Outside the bounding box of all its rings a point crosses every ring an even number of times.
bool PolygonIndex::inside(std::uint32_t polygon, const P2& p) const {
    const Polygon& g = polygons_[polygon];
    if (p.x < g.box.minX || p.x > g.box.maxX || p.y < g.box.minY || p.y > g.box.maxY) return false;
    bool in = false;
    for (std::size_t r = g.firstRing; r < g.firstRing + g.ringCount; ++r) {
        const Ring& ring = rings_[r];
        if (ring.count > 0 && oddCrossings(points_.data() + ring.first, ring.count, p)) in = !in;
    }
    return in;
}

bool PolygonIndex::contains(const P2& p) const {
    const std::int64_t cx = cellOf(p.x);
    const std::int64_t cy = cellOf(p.y);
    if (auto it = cells_.find(cellKey(cx, cy)); it != cells_.end()) {
        for (std::uint32_t id : it->second) {
            if (inside(id, p)) return true;
        }
    }
    // Every large range is compared for each query, after the cell list.
    for (const CellRange& r : large_) {
        if (cx >= r.x0 && cx <= r.x1 && cy >= r.y0 && cy <= r.y1 && inside(r.polygon, p)) {
            return true;
        }
    }
    return false;
}

}  // namespace ql3d
