#include "ql3d/route/remove_spurs.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>

namespace ql3d {

namespace {

double distance(const P2& a, const P2& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

bool samePoint(const P2& a, const P2& b) {
    return distance(a, b) < 1e-6;
}

// Whether the line q -> t -> next turns sharply at t next to a short leg.
bool isSpikeTip(const P2& q, const P2& t, const P2& next, double maxLeg, double minCosine) {
    const double ux = t.x - q.x;
    const double uy = t.y - q.y;
    const double wx = next.x - t.x;
    const double wy = next.y - t.y;
    const double u = std::hypot(ux, uy);
    const double w = std::hypot(wx, wy);
    if (!(w > 1e-6) || !(std::min(u, w) < maxLeg)) return false;
    return (ux * wx + uy * wy) / (u * w) < minCosine;
}

}  // namespace

// One pass with a stack of kept points. A point is tested as a spike tip when the point after
// it arrives; removing a tip makes the point below it the new top, which is tested against the
// same arriving point, so a spike that retraces several road nodes is cut back in one go (a
// cascade). Each cascade is measured by how much shorter it makes the line, which is twice the
// depth of an out-and-back excursion; when that passes 2 * maxLeg the cascade is undone and its
// points are protected from later cuts. Every point is kept, removed or restored at most once
// more, so the work stays linear.
void removeSpurs(std::vector<P2>* points, double maxLeg, double angleDegrees) {
    if (points == nullptr || points->size() < 3) return;
    const std::vector<P2>& p = *points;
    const size_t n = p.size();
    const double minCosine = std::cos(angleDegrees * std::numbers::pi / 180.0);
    const double budget = 2.0 * maxLeg;

    std::vector<double> along(n, 0.0);
    for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + distance(p[i - 1], p[i]);

    std::vector<size_t> kept{0};
    kept.reserve(n);
    size_t protectedCount = 1;    // kept[0 .. protectedCount) are never removed
    std::vector<size_t> cascade;  // points removed by the running cascade, in removal order

    for (size_t i = 1; i < n; ++i) {
        const bool last = i + 1 == n;
        if (!last && samePoint(p[i], p[kept.back()])) continue;

        bool repeated = false;
        while (kept.size() > protectedCount) {
            const size_t tip = kept.back();
            const size_t before = kept[kept.size() - 2];
            if (!isSpikeTip(p[before], p[tip], p[i], maxLeg, minCosine)) break;
            const double shortened = along[i] - along[before] - distance(p[before], p[i]);
            if (!(shortened <= budget)) {
                // Too long for a spike: put back what this cascade removed. Everything between
                // its first removed point and p[i] was dropped as a repeat of the moving top.
                const size_t firstRemoved = cascade.empty() ? tip : cascade.front();
                for (auto it = cascade.rbegin(); it != cascade.rend(); ++it) kept.push_back(*it);
                for (size_t j = firstRemoved + 1; j < i; ++j) {
                    if (!samePoint(p[j], p[kept.back()])) kept.push_back(j);
                }
                cascade.clear();
                protectedCount = kept.size();
                repeated = !last && samePoint(p[i], p[kept.back()]);
                break;
            }
            cascade.push_back(tip);
            kept.pop_back();
            if (!last && samePoint(p[i], p[kept.back()])) {
                repeated = true;
                break;
            }
        }
        if (repeated) continue;
        kept.push_back(i);
        cascade.clear();
    }

    std::vector<P2> out;
    out.reserve(kept.size());
    for (size_t k : kept) out.push_back(p[k]);
    *points = std::move(out);
}

}  // namespace ql3d
