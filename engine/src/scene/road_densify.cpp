#include "ql3d/road_ribbon.hpp"

#include <cmath>
#include <limits>

namespace ql3d {

namespace {

// Counts saturate here, far below where adding a few more could wrap.
constexpr std::uint64_t kCountCap = std::uint64_t{1} << 62;

// Pieces a segment of length d is cut into: ceil(d / spacing), at least 1. Computed in double
// and clamped before the conversion, so a zero or tiny spacing saturates instead of wrapping.
std::uint64_t pieces(double d, double spacing) {
    const double q = d / spacing;
    if (!(q > 1.0)) return 1;  // short segment, or NaN from damaged input
    if (!(q < static_cast<double>(kCountCap))) return kCountCap;
    return static_cast<std::uint64_t>(std::ceil(q));
}

std::uint64_t addCapped(std::uint64_t a, std::uint64_t b) {
    return a >= kCountCap - b ? kCountCap : a + b;
}

}  // namespace

std::uint64_t densifiedPointCount(const std::vector<P2>& points, double spacing) {
    if (points.empty()) return 0;
    std::uint64_t count = 1;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const P2& a = points[i];
        const P2& b = points[i + 1];
        count = addCapped(count, pieces(std::hypot(b.x - a.x, b.y - a.y), spacing));
    }
    return count;
}

bool densifyLine(const std::vector<P2>& points, double spacing, std::vector<Vec3>& out,
                 std::uint64_t maxPoints) {
    out.clear();
    const std::uint64_t count = densifiedPointCount(points, spacing);
    if (count > maxPoints || count > out.max_size()) return false;
    out.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const P2& a = points[i];
        const P2& b = points[i + 1];
        const std::uint64_t m = pieces(std::hypot(b.x - a.x, b.y - a.y), spacing);
        const double md = static_cast<double>(m);
        for (std::uint64_t k = 0; k < m; ++k) {
            const double kd = static_cast<double>(k);
            out.push_back({a.x + (b.x - a.x) * kd / md, a.y + (b.y - a.y) * kd / md, 0.0});
        }
    }
    if (!points.empty()) out.push_back({points.back().x, points.back().y, 0.0});
    return true;
}

}  // namespace ql3d
