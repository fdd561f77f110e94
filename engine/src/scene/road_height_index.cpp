#include "ql3d/road_height_index.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace ql3d {

namespace {

constexpr double kCellSize = 8.0;
// A sample counts only when its line runs within 45 degrees of the query direction: a street
// crossing the route, such as a bridge above it, must not lend it its height.
constexpr double kMinAlignment = 0.7071;
constexpr std::int64_t kCellMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kCellMax = std::numeric_limits<std::int32_t>::max();

// floor(v / 8) as a cell coordinate, clamped into the 32-bit range before the conversion.
// v must be finite.
std::int64_t cellOf(double v) {
    const double c = std::floor(v / kCellSize);
    if (c <= static_cast<double>(kCellMin)) return kCellMin;
    if (c >= static_cast<double>(kCellMax)) return kCellMax;
    return static_cast<std::int64_t>(c);
}

std::uint64_t keyOf(std::int64_t cx, std::int64_t cy) {
    const auto ux = static_cast<std::uint32_t>(static_cast<std::int32_t>(cx));
    const auto uy = static_cast<std::uint32_t>(static_cast<std::int32_t>(cy));
    return (std::uint64_t{ux} << 32) | uy;
}

std::pair<std::int64_t, std::int64_t> cellsOfKey(std::uint64_t key) {
    const auto cx = static_cast<std::int32_t>(static_cast<std::uint32_t>(key >> 32));
    const auto cy = static_cast<std::int32_t>(static_cast<std::uint32_t>(key));
    return {cx, cy};
}

}  // namespace

void RoadHeightIndex::add(double x, double y, double z, double dx, double dy) {
    // Samples hold unit directions whatever the caller passes, so a long last segment cannot
    // outweigh the others in a query's alignment score.
    const double len = std::hypot(dx, dy);
    if (len == 0.0) return;
    // A sample that no query could match is not stored; it would also have no cell.
    if (!std::isfinite(len) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        return;
    }
    if (samples.size() >= std::numeric_limits<std::uint32_t>::max()) return;
    if (cells.empty()) cells.max_load_factor(1.0f);
    const auto index = static_cast<std::uint32_t>(samples.size());
    samples.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                       static_cast<float>(dx / len), static_cast<float>(dy / len)});
    cells[keyOf(cellOf(x), cellOf(y))].push_back(index);
}

bool RoadHeightIndex::query(double x, double y, double dirX, double dirY, double radius,
                            double& z) const {
    const double rc = std::ceil(radius / kCellSize);
    if (!(rc >= 0.0) || samples.empty()) return false;  // also a NaN radius
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    // Clamped before conversion: beyond 2^32 cells the span covers every cell anyway.
    const std::int64_t r = rc >= 4294967296.0 ? std::int64_t{4294967296} : std::int64_t(rc);

    const double dirLen = std::hypot(dirX, dirY);
    const bool aligned = dirLen != 0.0;  // without a direction every sample aligns fully
    const double ux = aligned ? dirX / dirLen : 0.0;
    const double uy = aligned ? dirY / dirLen : 0.0;

    const std::int64_t cx0 = cellOf(x);
    const std::int64_t cy0 = cellOf(y);
    const std::int64_t xLo = std::max(cx0 - r, kCellMin);
    const std::int64_t xHi = std::min(cx0 + r, kCellMax);
    const std::int64_t yLo = std::max(cy0 - r, kCellMin);
    const std::int64_t yHi = std::min(cy0 + r, kCellMax);

    double best = -1.0;
    bool found = false;
    auto visit = [&](const std::vector<std::uint32_t>& list) {
        for (const std::uint32_t i : list) {
            const Sample& s = samples[i];
            const double d = std::hypot(static_cast<double>(s.x) - x, static_cast<double>(s.y) - y);
            if (!(d <= radius)) continue;
            const double a = !aligned ? 1.0 : std::abs(s.dirX * ux + s.dirY * uy);
            if (!(a >= kMinAlignment)) continue;
            const double score = 4.0 * a - d / radius;
            if (score > best) {
                best = score;
                z = s.z;
                found = true;
            }
        }
    };

    // Rows south to north, each row west to east, as the scan below; a span with more cells
    // than the index holds walks the occupied cells in that same order instead.
    const double spanCells =
        static_cast<double>(xHi - xLo + 1) * static_cast<double>(yHi - yLo + 1);
    if (spanCells <= static_cast<double>(cells.size())) {
        for (std::int64_t cy = yLo; cy <= yHi; ++cy) {
            for (std::int64_t cx = xLo; cx <= xHi; ++cx) {
                const auto it = cells.find(keyOf(cx, cy));
                if (it != cells.end()) visit(it->second);
            }
        }
        return found;
    }
    std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, const std::vector<std::uint32_t>*>>
        inSpan;
    for (const auto& [key, list] : cells) {
        const auto [cx, cy] = cellsOfKey(key);
        if (cx >= xLo && cx <= xHi && cy >= yLo && cy <= yHi) inSpan.push_back({{cy, cx}, &list});
    }
    std::sort(inSpan.begin(), inSpan.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : inSpan) visit(*entry.second);
    return found;
}

}  // namespace ql3d
