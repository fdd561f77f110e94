#include "ql3d/route/remove_spurs.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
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

// One pass with a stack of kept points. The top is tested as a spike tip when the point after
// it arrives, as a pass of the rule tests it. Removing a tip gives the point below it a new
// neighbour, and that point is tested again only once the new neighbour is known to stay: when
// the arrival after it leaves it in place, or when it is the last point. A spike that retraces
// several road nodes is thus cut back one node per arrival (a cascade), and a corner is not
// judged by a neighbour that the arrival after it cuts. A cascade is measured by how much
// shorter it makes the line, which is twice the depth of an out-and-back excursion; a tip is
// charged with its own leg below and the line above it as it ran before the cascade, so spikes cut
// at the same node by an earlier cascade do not count. When that passes 2 * maxLeg the cascade is
// undone and its points are protected from later cuts. Every point is kept, removed or restored at
// most once more, so the work stays linear apart from sorting what a refused cascade puts back.
void removeSpurs(std::vector<P2>* points, double maxLeg, double angleDegrees) {
    if (points == nullptr || points->size() < 3) return;
    const std::vector<P2>& p = *points;
    const size_t n = p.size();
    const double minCosine = std::cos(angleDegrees * std::numbers::pi / 180.0);
    const double budget = 2.0 * maxLeg;

    std::vector<size_t> kept{0};
    kept.reserve(n);
    // Per kept point, the line's length from the one below it, as the line ran before the
    // cascades that cut anything between them.
    std::vector<double> gap{0.0};
    gap.reserve(n);
    size_t protectedCount = 1;  // kept[0 .. protectedCount) are never removed
    // The running cascade: every point it removed or passed over as a repeat, the last point
    // it saw, and the line's length from the top to that point before anything was cut.
    std::vector<size_t> cascade;
    size_t lastSeen = 0;
    double topTail = 0.0;
    bool topWaits = false;  // the top's neighbour above changed; the next arrival is not tested
    bool pending = false;   // kept[size - 2] waits to be tested against the top

    auto keep = [&](size_t i, double fromBelow) {
        kept.push_back(i);
        gap.push_back(fromBelow);
    };
    auto drop = [&](size_t at) {
        cascade.push_back(kept[at]);
        if (at + 1 < kept.size()) gap[at + 1] += gap[at];
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(at));
        gap.erase(gap.begin() + static_cast<std::ptrdiff_t>(at));
    };
    auto endCascade = [&] {
        cascade.clear();
        lastSeen = kept.back();
        topTail = 0.0;
        topWaits = false;
        pending = false;
    };
    // Too long for a spike: puts back everything after `stays` that the cascade took, in line
    // order, and protects the whole kept line.
    auto refuse = [&](size_t stays) {
        std::vector<size_t> back;
        for (size_t k : cascade) {
            if (k > stays) back.push_back(k);
        }
        while (kept.back() != stays) {
            back.push_back(kept.back());
            kept.pop_back();
            gap.pop_back();
        }
        std::sort(back.begin(), back.end());
        for (size_t k : back) {
            if (!samePoint(p[k], p[kept.back()])) keep(k, distance(p[kept.back()], p[k]));
        }
        protectedCount = kept.size();
        endCascade();
    };
    // The top's neighbour above changed and p[i], fromTop away along the line as it ran,
    // follows it now: dropped when it repeats the top, else kept, the top's test waiting for
    // the next arrival to show that p[i] stays.
    auto follow = [&](size_t i, double fromTop) {
        if (samePoint(p[i], p[kept.back()])) {
            topTail = fromTop;
            lastSeen = i;
            cascade.push_back(i);
            topWaits = true;
            return;
        }
        keep(i, fromTop);
        pending = true;
        topWaits = false;
        topTail = 0.0;
        lastSeen = i;
    };

    for (size_t i = 1; i < n; ++i) {
        const bool last = i + 1 == n;
        if (!last && samePoint(p[i], p[kept.back()])) {
            if (!cascade.empty()) {
                topTail += distance(p[lastSeen], p[i]);
                lastSeen = i;
                cascade.push_back(i);
            }
            continue;
        }
        // The line's length from the top to p[i] before the cascade cut anything.
        double fromTop = topTail + distance(p[lastSeen], p[i]);
        if (topWaits && !last) {
            follow(i, fromTop);
            continue;
        }
        topWaits = false;

        bool done = false;  // p[i] was dropped or kept already
        for (;;) {
            // The top, tested against its neighbours as a pass of the rule tests it.
            if (kept.size() > protectedCount) {
                const size_t tip = kept.back();
                const size_t before = kept[kept.size() - 2];
                if (isSpikeTip(p[before], p[tip], p[i], maxLeg, minCosine)) {
                    if (!(distance(p[before], p[tip]) + fromTop - distance(p[before], p[i]) <=
                          budget)) {
                        refuse(tip);
                        done = !last && samePoint(p[i], p[kept.back()]);
                        break;
                    }
                    fromTop += gap.back();
                    drop(kept.size() - 1);
                    pending = false;
                    if (last) continue;  // the last point stays: the new top is tested at once
                    follow(i, fromTop);
                    done = true;
                    break;
                }
            }
            if (!pending) break;
            // The top stays for now, so the point below it that waits for it is tested. When it
            // goes, the top has a new neighbour below and is tested again first, and the point
            // below it waits in turn.
            if (kept.size() <= protectedCount + 1) {
                pending = false;
                break;
            }
            const size_t top = kept.back();
            const size_t tip = kept[kept.size() - 2];
            const size_t before = kept[kept.size() - 3];
            if (!isSpikeTip(p[before], p[tip], p[top], maxLeg, minCosine)) {
                pending = false;
                break;
            }
            if (!(distance(p[before], p[tip]) + gap.back() - distance(p[before], p[top]) <=
                  budget)) {
                refuse(tip);
                break;
            }
            drop(kept.size() - 2);
            if (samePoint(p[kept.back()], p[kept[kept.size() - 2]])) {
                // The top now repeats the point below it, so it goes too.
                fromTop += gap.back();
                drop(kept.size() - 1);
                pending = false;
                if (last) continue;
                follow(i, fromTop);
                done = true;
                break;
            }
        }
        if (done) continue;
        keep(i, fromTop);
        endCascade();
    }

    std::vector<P2> out;
    out.reserve(kept.size());
    for (size_t k : kept) out.push_back(p[k]);
    *points = std::move(out);
}

}  // namespace ql3d
