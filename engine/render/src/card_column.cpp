#include "card_column.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ql3d::cards {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kRounding = 1e-7;  // pixels

// A card within the gap of one that shows fully keeps three quarters of its opacity: two cards
// that cover each other never both show at 0.9 or more.
constexpr double kCrowdedDim = 0.25;

// 0 below 0 (and for NaN), 1 above 1, smoothly between.
double smooth(double t) {
    if (!(t > 0.0)) return 0.0;
    if (t >= 1.0) return 1.0;
    return t * t * (3.0 - 2.0 * t);
}

// Centres held by one or more blocks that overlap, lo < y < hi.
struct Run {
    double lo = 0.0;
    double hi = 0.0;
};

// The held centres as runs from top to bottom: the first holds everything above the top
// margin, the last everything below the bottom one.
std::vector<Run> heldRuns(const Column& c, const std::vector<Block>& blocks) {
    std::vector<Run> items;
    items.reserve(blocks.size() + 2);
    items.push_back({-kInfinity, c.top});
    items.push_back({c.bottom, kInfinity});
    for (const Block& b : blocks) {
        if (std::isfinite(b.lo) && std::isfinite(b.hi) && b.lo < b.hi) items.push_back({b.lo, b.hi});
    }
    std::sort(items.begin(), items.end(), [](const Run& a, const Run& b) { return a.lo < b.lo; });
    std::vector<Run> runs;
    Run run = items.front();
    for (size_t i = 1; i < items.size(); ++i) {
        // A card that fits a gap exactly fits it still when the sums behind the two ends round
        // apart by a little.
        if (items[i].lo < run.hi - kRounding) {
            run.hi = std::max(run.hi, items[i].hi);
        } else {
            runs.push_back(run);
            run = items[i];
        }
    }
    runs.push_back(run);
    return runs;
}

// A place the card may take and its distance from the wanted centre.
struct Spot {
    double y = 0.0;
    double distance = kInfinity;
};

// Whether a is the better place: nearer, and above when both are as near, as far as the sums
// behind them tell.
bool better(const Spot& a, const Spot& b) {
    if (a.distance < b.distance - kRounding) return true;
    return a.distance <= b.distance + kRounding && a.y < b.y;
}

// Where the card covers least of the others, nearest to the wanted centre. The height it
// covers is piecewise linear in its centre, so the least lies at a knot or on a flat run of
// them; the nearest point of such a run is the wanted centre or one of its ends.
Spot leastCovering(const Column& c, const std::vector<Block>& blocks) {
    const double h = c.halfHeight;
    struct Knot {
        double at;
        double change;  // of the slope
    };
    std::vector<Knot> knots;
    double value = 0.0;
    double slope = 0.0;
    for (const Block& b : blocks) {
        if (!(b.cover > 0.0) || !(b.top <= b.bottom)) continue;
        // Lying on it begins at top - h, covers all the card or all of the other between the
        // middle knots, and ends at bottom + h.
        const double at[4] = {b.top - h, std::min(b.top + h, b.bottom - h),
                              std::max(b.top + h, b.bottom - h), b.bottom + h};
        const double change[4] = {b.cover, -b.cover, -b.cover, b.cover};
        value += b.cover *
                 std::max(0.0, std::min(c.top + h, b.bottom) - std::max(c.top - h, b.top));
        for (int i = 0; i < 4; ++i) {
            if (at[i] <= c.top) {
                slope += change[i];
            } else if (at[i] < c.bottom) {
                knots.push_back({at[i], change[i]});
            }
        }
    }
    std::sort(knots.begin(), knots.end(), [](const Knot& a, const Knot& b) { return a.at < b.at; });
    std::vector<double> xs{c.top};
    std::vector<double> vs{value};
    double x = c.top;
    for (const Knot& k : knots) {
        value += slope * (k.at - x);
        x = k.at;
        slope += k.change;
        xs.push_back(x);
        vs.push_back(value);
    }
    if (c.bottom > x) {
        xs.push_back(c.bottom);
        vs.push_back(value + slope * (c.bottom - x));
    }
    // Sums of many slopes: values this close count as one.
    double least = kInfinity;
    double largest = 0.0;
    for (const double v : vs) {
        least = std::min(least, v);
        largest = std::max(largest, std::fabs(v));
    }
    const double eps = 1e-9 * std::max(1.0, largest);
    Spot best;
    for (size_t i = 0; i < xs.size(); ++i) {
        if (!(vs[i] <= least + eps)) continue;
        // Between two least knots the cover stays least.
        const double to = i + 1 < xs.size() && vs[i + 1] <= least + eps ? xs[i + 1] : xs[i];
        const double y = std::clamp(c.wanted, xs[i], to);
        const Spot spot{y, std::fabs(y - c.wanted)};
        if (better(spot, best)) best = spot;
    }
    return best;
}

// How far the card lies within the gap of the cards that show, as the share it is dimmed by.
double crowding(const Column& c, double y, const std::vector<Block>& blocks) {
    if (!(c.gap > 0.0)) return 0.0;
    double most = 0.0;
    for (const Block& b : blocks) {
        if (!(b.cover > 0.0) || !(b.firm > 0.0)) continue;
        const double into =
            std::min(y + c.halfHeight + c.gap - b.top, b.bottom + c.gap - (y - c.halfHeight));
        most = std::max(most, b.firm * smooth(into / c.gap));
    }
    return kCrowdedDim * most;
}

}  // namespace

Place placeInColumn(const Column& c, const std::vector<Block>& blocks) {
    if (!std::isfinite(c.wanted) || !std::isfinite(c.top) || !std::isfinite(c.bottom) ||
        !(c.top <= c.bottom))
        return {c.wanted, 1.0};
    const std::vector<Run> runs = heldRuns(c, blocks);
    // In each gap between two runs the free centre nearest to the wanted one.
    Spot best;
    for (size_t i = 0; i + 1 < runs.size(); ++i) {
        const double y = std::clamp(c.wanted, runs[i].hi, runs[i + 1].lo);
        const Spot s{y, std::fabs(y - c.wanted)};
        if (better(s, best)) best = s;
    }
    if (!std::isfinite(best.distance)) best = leastCovering(c, blocks);
    if (!std::isfinite(best.distance)) return {c.wanted, 1.0};  // only for NaN sizes
    return {best.y, 1.0 - crowding(c, best.y, blocks)};
}

}  // namespace ql3d::cards
