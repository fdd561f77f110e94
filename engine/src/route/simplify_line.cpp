#include "ql3d/route/simplify_line.hpp"

#include <cmath>
#include <cstddef>
#include <utility>

namespace ql3d {

namespace {

// Distance of p from the chord a-b, or from a when the chord has no length. Measured to the
// segment rather than to the whole line through a and b, so that the far end of a stretch that
// runs out and back along one straight road counts as far off its chord.
double offChord(const P2& p, const P2& a, const P2& b) {
    const double cx = b.x - a.x;
    const double cy = b.y - a.y;
    const double chord = std::hypot(cx, cy);
    if (chord > 1e-9) {
        const double along = (cx * (p.x - a.x) + cy * (p.y - a.y)) / chord;
        if (along < 0.0) return std::hypot(p.x - a.x, p.y - a.y);
        if (along > chord) return std::hypot(p.x - b.x, p.y - b.y);
        return std::fabs(cx * (p.y - a.y) - cy * (p.x - a.x)) / chord;
    }
    return std::hypot(p.x - a.x, p.y - a.y);
}

}  // namespace

void simplifyLine(std::vector<P2>* points, double toleranceMetres) {
    if (points == nullptr || points->size() < 3) return;
    const std::vector<P2>& p = *points;
    std::vector<char> keep(p.size(), 0);
    keep.front() = 1;
    keep.back() = 1;

    // Iterative, so that a long line cannot exhaust the call stack.
    std::vector<std::pair<size_t, size_t>> stack{{0, p.size() - 1}};
    while (!stack.empty()) {
        const auto [i, j] = stack.back();
        stack.pop_back();
        size_t farthest = 0;
        double worst = -1.0;
        for (size_t k = i + 1; k < j; ++k) {
            const double d = offChord(p[k], p[i], p[j]);
            if (d > worst) {
                worst = d;
                farthest = k;
            }
        }
        if (farthest != 0 && worst > toleranceMetres) {
            keep[farthest] = 1;
            stack.emplace_back(i, farthest);
            stack.emplace_back(farthest, j);
        }
    }

    std::vector<P2> out;
    for (size_t k = 0; k < p.size(); ++k) {
        if (keep[k]) out.push_back(p[k]);
    }
    *points = std::move(out);
}

}  // namespace ql3d
