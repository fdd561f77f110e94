#include "ql3d/route/remove_spurs.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <utility>

namespace ql3d {

namespace {

constexpr size_t kNone = std::numeric_limits<size_t>::max();

double distance(const P2& a, const P2& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

bool samePoint(const P2& a, const P2& b) {
    return distance(a, b) < 1e-6;
}

// Whether p goes: it repeats q, the last point kept before it, or the line q -> p -> next
// turns more sharply than allowed next to a short leg.
bool goes(const P2& q, const P2& p, const P2& next, double maxLeg, double minCosine) {
    const double ux = p.x - q.x;
    const double uy = p.y - q.y;
    const double wx = next.x - p.x;
    const double wy = next.y - p.y;
    const double u = std::hypot(ux, uy);
    const double w = std::hypot(wx, wy);
    if (u < 1e-6) return true;
    if (!(w > 1e-6) || !(std::min(u, w) < maxLeg)) return false;
    return (ux * wx + uy * wy) / (u * w) < minCosine;
}

// The passes of the rule over a linked list of the points. A pass tests each inner point
// against the last point kept before it and the point after it as the previous pass left it;
// removing a point at once and walking forward gives exactly that. A point whose neighbours
// did not change since it was kept would be kept again, so a pass only visits the points
// next to a removal, and a spike cut back one node per pass costs its own length, not the
// route's. Returns which points were removed.
std::vector<char> removedByPasses(const std::vector<P2>& p, double maxLeg, double minCosine) {
    const size_t n = p.size();
    std::vector<size_t> prev(n);
    std::vector<size_t> next(n);
    for (size_t i = 0; i < n; ++i) {
        prev[i] = i == 0 ? kNone : i - 1;
        next[i] = i + 1 == n ? kNone : i + 1;
    }
    std::vector<char> removed(n, 0);
    size_t remaining = n;

    std::vector<size_t> visit;
    visit.reserve(n);
    for (size_t i = 1; i + 1 < n; ++i) visit.push_back(i);
    std::vector<size_t> visitNext;
    bool removedAny = true;
    while (removedAny && remaining >= 3) {
        removedAny = false;
        std::sort(visit.begin(), visit.end());
        visitNext.clear();
        size_t k = 0;
        size_t done = 0;       // the last point tested in this pass
        size_t follow = kNone;  // the point after one just removed: tested next, in this pass
        for (;;) {
            size_t i = follow;
            follow = kNone;
            if (i == kNone) {
                while (k < visit.size() && (visit[k] <= done || removed[visit[k]])) ++k;
                if (k == visit.size()) break;
                i = visit[k++];
            }
            if (i == 0 || i + 1 == n) continue;  // the ends always stay
            done = i;
            if (!goes(p[prev[i]], p[i], p[next[i]], maxLeg, minCosine)) continue;
            removed[i] = 1;
            --remaining;
            removedAny = true;
            next[prev[i]] = next[i];
            prev[next[i]] = prev[i];
            visitNext.push_back(prev[i]);  // its neighbour after changed: tested next pass
            follow = next[i];              // its neighbour before changed: tested in this pass
        }
        std::swap(visit, visitNext);
    }
    return removed;
}

}  // namespace

// The rule's passes decide what goes. Then each stretch they removed between two kept points
// is looked at again, split where it comes back to the point before it, so that several spikes
// at one node are each charged with their own length. A piece that shortens the line by more
// than an out-and-back of maxLeg is put back whole: it is no spike but an excursion the route
// means, such as a station at the end of a dead end.
void removeSpurs(std::vector<P2>* points, double maxLeg, double angleDegrees) {
    if (points == nullptr || points->size() < 3) return;
    const std::vector<P2>& p = *points;
    const size_t n = p.size();
    const double minCosine = std::cos(angleDegrees * std::numbers::pi / 180.0);
    const double budget = 2.0 * maxLeg;
    const std::vector<char> removed = removedByPasses(p, maxLeg, minCosine);

    std::vector<P2> out;
    out.reserve(n);
    // The points from .. to - 1, without repeats, nor one that repeats the kept point `end`.
    auto putBack = [&](size_t from, size_t to, size_t end) {
        for (size_t j = from; j < to; ++j) {
            if (!samePoint(p[j], out.back()) && !samePoint(p[j], p[end])) out.push_back(p[j]);
        }
    };
    out.push_back(p[0]);
    size_t anchor = 0;  // the last kept point
    size_t start = 0;   // where the current piece of a removed stretch begins
    double along = 0.0;  // the line's length from start
    for (size_t i = 1; i < n; ++i) {
        along += distance(p[i - 1], p[i]);
        if (removed[i] && !samePoint(p[i], p[anchor])) continue;
        // A piece ends: at a kept point, or where the stretch returns to the anchor.
        if (i > start + 1 && along - distance(p[start], p[i]) > budget) {
            if (removed[i]) {
                putBack(start + 1, i, anchor);
                out.push_back(p[i]);  // the return to the anchor
            } else {
                putBack(start + 1, i, i);
            }
        }
        if (!removed[i]) {
            out.push_back(p[i]);
            anchor = i;
        }
        start = i;
        along = 0.0;
    }
    *points = std::move(out);
}

}  // namespace ql3d
