#include "polygon_index.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "grid_index.hpp"
#include "ql3d/ring.hpp"

namespace ql3d {

namespace {

constexpr double kDefaultCell = 200.0;
// Polygons covering more cells than this are tested by their cell range.
constexpr std::int64_t kMaxFiledCells = 256;
constexpr std::int64_t kCellLimit = std::int64_t{1} << 40;

std::uint64_t cellKey(std::int64_t cx, std::int64_t cy) {
    return (std::uint64_t{static_cast<std::uint32_t>(cx)} << 32) | static_cast<std::uint32_t>(cy);
}

}  // namespace

bool insideEvenOdd(const std::vector<std::vector<P2>>& rings, const P2& p) {
    bool inside = false;
    for (const std::vector<P2>& ring : rings) {
        const std::size_t n = ring.size();
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const P2& a = ring[i];
            const P2& b = ring[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
                inside = !inside;
            }
        }
    }
    return inside;
}

PolygonIndex::PolygonIndex(double cell)
    : cell_(cell > 0.0 && std::isfinite(cell) ? cell : kDefaultCell) {}

std::int64_t PolygonIndex::cellOf(double v) const {
    return clampToIndex(std::floor(v / cell_), -kCellLimit, kCellLimit);
}

void PolygonIndex::add(std::vector<std::vector<P2>> rings) {
    if (rings.empty() || rings[0].size() < 3) return;
    const RingBox box = ringBounds(rings[0]);
    const std::uint32_t id = static_cast<std::uint32_t>(polygons_.size());
    polygons_.push_back(std::move(rings));
    const CellRange range{cellOf(box.minX), cellOf(box.minY), cellOf(box.maxX), cellOf(box.maxY),
                          id};
    const std::int64_t w = range.x1 - range.x0 + 1;
    const std::int64_t h = range.y1 - range.y0 + 1;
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

bool PolygonIndex::contains(const P2& p) const {
    const std::int64_t cx = cellOf(p.x);
    const std::int64_t cy = cellOf(p.y);
    if (auto it = cells_.find(cellKey(cx, cy)); it != cells_.end()) {
        for (std::uint32_t id : it->second) {
            if (insideEvenOdd(polygons_[id], p)) return true;
        }
    }
    for (const CellRange& r : large_) {
        if (cx >= r.x0 && cx <= r.x1 && cy >= r.y0 && cy <= r.y1 &&
            insideEvenOdd(polygons_[r.polygon], p)) {
            return true;
        }
    }
    return false;
}

}  // namespace ql3d
