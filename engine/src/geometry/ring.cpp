/*
 * Helpers for 2D polygon rings: shoelace signed area, removal of non-finite and repeated points,
 * and the bounding box.
 */
#include "ql3d/ring.hpp"

#include <algorithm>
#include <cmath>

namespace ql3d {

double signedArea(const std::vector<P2>& ring) {
    const std::size_t n = ring.size();
    if (n < 3) return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const P2& p = ring[i];
        const P2& q = ring[(i + 1) % n];
        // Shoelace sum: positive for counter-clockwise order; fewer than three points give 0.
        sum += p.x * q.y - p.y * q.x;
    }
    return 0.5 * sum;
}

std::vector<P2> cleaned(const std::vector<P2>& ring) {
    std::vector<P2> out;
    out.reserve(ring.size());
    for (const P2& p : ring) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (!out.empty() && out.back() == p) continue;
        out.push_back(p);
    }
    while (out.size() >= 2 && out.back() == out.front()) out.pop_back();
    return out;
}

RingBox ringBounds(const std::vector<P2>& ring) {
    // Needs a non-empty ring, as it starts from ring[0].
    RingBox b{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
    for (const P2& p : ring) {
        b.minX = std::min(b.minX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxX = std::max(b.maxX, p.x);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

}  // namespace ql3d
