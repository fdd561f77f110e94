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

Spot spotAt(const Column& c, double y) {
    return {y, std::fabs(y - c.wanted)};
}

// The free centre nearest to the wanted one: the held centres are merged into runs from top to
// bottom, everything above the top margin and below the bottom one held too, and each gap
// between two runs offers its centre nearest to the wanted one. The blocks that hold all their
// room come in the order of their tops; the few that hold part of it are sorted on their own.
Spot nearestFree(const Column& c, const Blocks& blocks, Scratch& scratch) {
    const std::vector<Block>& list = blocks.list;
    std::vector<std::size_t>& partial = scratch.partial;
    partial.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].whole && list[i].lo < list[i].hi) partial.push_back(i);
    }
    std::sort(partial.begin(), partial.end(),
              [&list](std::size_t a, std::size_t b) { return list[a].lo < list[b].lo; });
    Spot best;
    double runEnd = c.top;  // the end of the run so far: above the top margin all is held
    const auto gapUntil = [&](double end) {
        if (!(runEnd <= c.bottom)) return;
        const Spot s =
            spotAt(c, std::clamp(c.wanted, runEnd, std::max(runEnd, std::min(end, c.bottom))));
        if (better(s, best)) best = s;
    };
    const auto add = [&](const Block& b) {
        // A card that fits a gap exactly fits it still when the sums behind the two ends
        // round apart by a little.
        if (b.lo >= runEnd - kRounding) gapUntil(b.lo);
        runEnd = std::max(runEnd, b.hi);
    };
    std::size_t p = 0;
    for (const std::size_t i : blocks.byTop) {
        const Block& b = list[i];
        if (!b.whole || !(b.lo < b.hi)) continue;
        for (; p < partial.size() && list[partial[p]].lo < b.lo; ++p) add(list[partial[p]]);
        add(b);
    }
    for (; p < partial.size(); ++p) add(list[partial[p]]);
    gapUntil(c.bottom);  // the last gap reaches to the bottom margin
    return best;
}

// Where the card covers least of the others, nearest to the wanted centre. The height it
// covers is piecewise linear in its centre: on another card from its top - h, all of the card
// or all of the other between top + h and bottom - h (in either order), off it from
// bottom + h; so the least lies at a knot or on a flat run of them, and the nearest point of
// such a run is the wanted centre or one of its ends. The four kinds of knot each come in the
// order of the tops or of the bottoms, so merging them sorts them.
Spot leastCovering(const Column& c, const Blocks& blocks, Scratch& scratch) {
    const double h = c.halfHeight;
    const std::vector<Block>& list = blocks.list;
    double value = 0.0;
    double slope = 0.0;
    for (const Block& b : list) {
        if (b.cover > 0.0)
            value +=
                b.cover * std::max(0.0, std::min(c.top + h, b.bottom) - std::max(c.top - h, b.top));
    }
    // Each kind of knot in the order of the tops or of the bottoms; those above the top margin
    // only set the slope there.
    std::vector<Knot>& fromTops = scratch.fromTops;
    std::vector<Knot>& fromBottoms = scratch.fromBottoms;
    std::vector<Knot>& knots = scratch.knots;
    const auto collect = [&](const std::vector<std::size_t>& order, bool tops, double firstSign,
                             std::vector<Knot>& out) {
        out.clear();
        std::size_t firstEnd = 0;  // the first kind of knot goes before the second, merged below
        for (int kind = 0; kind < 2; ++kind) {
            const double offset = kind == 0 ? -h : h;
            const double sign = kind == 0 ? firstSign : -firstSign;
            for (const std::size_t i : order) {
                const Block& b = list[i];
                if (!(b.cover > 0.0)) continue;
                const double at = (tops ? b.top : b.bottom) + offset;
                if (at <= c.top) {
                    slope += sign * b.cover;
                } else if (at < c.bottom) {
                    out.push_back({at, sign * b.cover});
                }
            }
            if (kind == 0) firstEnd = out.size();
        }
        std::inplace_merge(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(firstEnd),
                           out.end(), [](const Knot& a, const Knot& b) { return a.at < b.at; });
    };
    collect(blocks.byTop, true, 1.0, fromTops);
    collect(blocks.byBottom, false, -1.0, fromBottoms);
    knots.resize(fromTops.size() + fromBottoms.size());
    std::merge(fromTops.begin(), fromTops.end(), fromBottoms.begin(), fromBottoms.end(),
               knots.begin(), [](const Knot& a, const Knot& b) { return a.at < b.at; });
    std::vector<double>& xs = scratch.xs;
    std::vector<double>& vs = scratch.vs;
    xs.assign(1, c.top);
    vs.assign(1, value);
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
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (!(vs[i] <= least + eps)) continue;
        // Between two least knots the cover stays least.
        const double to = i + 1 < xs.size() && vs[i + 1] <= least + eps ? xs[i + 1] : xs[i];
        const Spot s = spotAt(c, std::clamp(c.wanted, xs[i], to));
        if (better(s, best)) best = s;
    }
    return best;
}

// How far the card lies within the gap of the cards that show, as the share it is dimmed by.
double crowding(const Column& c, double y, const std::vector<Block>& list) {
    if (!(c.gap > 0.0)) return 0.0;
    double most = 0.0;
    for (const Block& b : list) {
        if (!(b.cover > 0.0) || !(b.firm > 0.0)) continue;
        const double into =
            std::min(y + c.halfHeight + c.gap - b.top, b.bottom + c.gap - (y - c.halfHeight));
        most = std::max(most, b.firm * smooth(into / c.gap));
    }
    return kCrowdedDim * most;
}

}  // namespace

Place placeInColumn(const Column& c, const Blocks& blocks, Scratch& scratch) {
    if (!std::isfinite(c.wanted) || !std::isfinite(c.top) || !std::isfinite(c.bottom) ||
        !(c.top <= c.bottom))
        return {c.wanted, 1.0};
    Spot best = nearestFree(c, blocks, scratch);
    if (!std::isfinite(best.distance)) best = leastCovering(c, blocks, scratch);
    if (!std::isfinite(best.distance)) return {c.wanted, 1.0};  // only for NaN sizes
    return {best.y, 1.0 - crowding(c, best.y, blocks.list)};
}

}  // namespace ql3d::cards
