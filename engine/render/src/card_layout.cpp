#include "card_layout.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ql3d {

namespace {

// A card in one column of the picture: its centre x and half size are fixed, only the centre y
// is chosen, from top to bottom (the centres that keep the card inside the margins).
struct Column {
    double cx = 0.0;
    double hw = 0.0;
    double hh = 0.0;
    double gap = 0.0;
    double top = 0.0;
    double bottom = 0.0;
};

// Each frame is placed on its own, yet a card must follow the view without jumps. So nothing
// below is an either-or: every choice is a weight that changes smoothly with the picture, and
// where the weights are whole the card rests where the plain rules put it: where it wants to be
// when that is free, else at the free place nearest to it, above on a tie, and in a full column
// where it covers least.

// How far across a placed card must reach into the column before it counts fully, as a share
// of half the height of the centres it keeps free.
constexpr double kShareRamp = 1.5;
// A place below costs this much more per pixel than one above: above wins a tie.
constexpr double kBelow = 1.42;
// Places costing less than this share more than the cheapest are blended in; the card glides
// between them. With kBelow, a tie goes above, and below wins alone once the place above is
// twice as far.
constexpr double kBlend = 0.4;
// A place without free room beside it, within the card's height and two gaps, costs up to this
// much more per pixel of its distance: a card leaves a narrowing gap between other cards before
// it shuts. (At the margins a card keeps its place until it no longer fits.)
constexpr double kTight = 2.0;
// Cost per pixel of height covered of other cards, in a column with room to spare and in a
// full one.
constexpr double kCover = 3.0;
constexpr double kFullCover = 100.0;
// A card keeps where it wants to be less and less as it reaches into the room of a card placed
// before: not at all beyond this share of the height it could cover of it, nor beyond the gap
// or, if more, this share of the way to the place it goes to instead.
constexpr double kStayDepth = 0.6;
constexpr double kStayReach = 0.5;
// Below this claim a placed card counts less and less: one that just appeared counts not at all.
constexpr double kFaintClaim = 0.01;

// 0 below 0 (and for NaN), 1 above 1, smoothly between.
double smooth(double t) {
    if (!(t > 0.0)) return 0.0;
    if (t >= 1.0) return 1.0;
    return t * t * (3.0 - 2.0 * t);
}

// How firmly a card keeps later cards away at a label's opacity: fully when it shows fully,
// not at all below a quarter, smoothly between. The cards it pushed glide back while it fades
// instead of jumping when it is gone.
double claimAt(double alpha) {
    return smooth((alpha - 0.25) / 0.75);
}

// A placed card's claim within 0..1; one of unknown claim keeps all its room.
double claimOf(const CardBounds& p) {
    return std::isnan(p.claim) ? 1.0 : std::clamp(p.claim, 0.0, 1.0);
}

// A card placed before as the column sees it: the centres where the column's card would come
// closer to it than the gap, lo to hi, shrunk towards their middle by its claim; the most height
// of it that card can cover, gap included, shrunk alike; how much it counts at all (nothing
// just after it appeared); and how firmly it stands in the column (by how far the two reach
// across into each other).
struct Block {
    double lo = 0.0;
    double hi = 0.0;
    double depth = 0.0;
    double presence = 0.0;
    double firm = 0.0;
};

std::vector<Block> blocksOf(const Column& c, const std::vector<CardBounds>& placed) {
    std::vector<Block> blocks;
    for (const CardBounds& p : placed) {
        if (!std::isfinite(p.left) || !std::isfinite(p.right) || !std::isfinite(p.top) ||
            !std::isfinite(p.bottom) || !(p.left <= p.right) || !(p.top <= p.bottom))
            continue;
        const double half = (p.bottom - p.top) / 2.0 + c.gap + c.hh;
        const double claim = claimOf(p);
        const double mid = p.top / 2.0 + p.bottom / 2.0;
        // Nothing while the two stay further apart across than the gap, all once they overlap
        // by the ramp, which never outgrows the narrower card. A card passing beside another
        // rises or sinks over it instead of jumping.
        const double across =
            std::min(c.cx + c.hw + c.gap - p.left, p.right - (c.cx - c.hw - c.gap));
        const double ramp =
            std::min(kShareRamp * half, std::min(2.0 * c.hw, p.right - p.left) + c.gap);
        Block b;
        b.lo = mid - claim * half;
        b.hi = mid + claim * half;
        b.depth = claim * std::min(2.0 * (c.hh + c.gap), p.bottom - p.top);
        b.presence = std::min(claim / kFaintClaim, 1.0);
        b.firm = smooth(across / ramp);
        blocks.push_back(b);
    }
    return blocks;
}

// How far a centre y lies inside a block, as the height the card covers of it with its gap.
double coveredIn(double y, const Block& b) {
    return std::clamp(std::min(y - b.lo, b.hi - y), 0.0, b.depth);
}

// The centres no block holds: each held centre counts as held as firmly as the firmest block
// holding it.
class FreeRoom {
  public:
    explicit FreeRoom(const std::vector<Block>& blocks) {
        std::vector<double> cuts;
        for (const Block& b : blocks) {
            if (b.lo < b.hi && b.firm > 0.0) {
                cuts.push_back(b.lo);
                cuts.push_back(b.hi);
            }
        }
        std::sort(cuts.begin(), cuts.end());
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            if (!(cuts[i] < cuts[i + 1])) continue;
            double firm = 0.0;
            for (const Block& b : blocks) {
                if (b.lo <= cuts[i] && b.hi >= cuts[i + 1]) firm = std::max(firm, b.firm);
            }
            if (firm > 0.0) held_.push_back({cuts[i], cuts[i + 1], firm});
        }
    }

    // The length of free centres between a and b.
    double within(double a, double b) const {
        if (!(a < b)) return 0.0;
        double length = b - a;
        for (const Held& h : held_) {
            length -= h.firm * std::max(0.0, std::min(h.to, b) - std::max(h.from, a));
        }
        return std::max(length, 0.0);
    }

  private:
    struct Held {
        double from;
        double to;
        double firm;
    };
    std::vector<Held> held_;  // sorted, disjoint
};

// A place a card may take, what it costs and how far it counts as a place (0..1].
struct Side {
    double y;
    double cost;
    double weight;
};

// The blend of the cheapest sides, each side taken as there with its weight for a chance: over
// all chances, the cheapest side present with those present that cost nearly as little. A side
// counting ever less fades out of the blend instead of leaving it at once. Sides sorted by cost.
double blendSides(const std::vector<Side>& sides) {
    // How much a side costing `cost` counts beside the cheapest present, costing `least`: fully
    // at a tie, not at all from 1 + kBlend times as much; between, so that the blend of two
    // sides moves evenly with the logarithm of their costs' ratio.
    const auto part = [](double least, double cost) {
        if (!(least > 0.0)) return cost > 0.0 ? 0.0 : 1.0;
        const double q = std::clamp(std::log(cost / least) / std::log(1.0 + kBlend), 0.0, 1.0);
        return (1.0 - q) / (1.0 + q);
    };
    double sum = 0.0;
    double weights = 0.0;
    double absent = 1.0;  // the chance that every cheaper side is missing
    for (size_t j = 0; j < sides.size() && absent > 0.0; ++j) {
        const double chance = absent * sides[j].weight;
        absent *= 1.0 - sides[j].weight;
        double y = sides[j].y;
        double w = 1.0;
        for (size_t k = j + 1; k < sides.size(); ++k) {
            const double share = part(sides[j].cost, sides[k].cost) * sides[k].weight;
            if (!(share > 0.0)) break;
            y += share * sides[k].y;
            w += share;
        }
        sum += chance * y;
        weights += chance * w;
    }
    return sum / weights;
}

// The centre of the card in its column. Its places are the wanted centre and the sides of the
// blocks (the free place nearest to any centre is one of them). A side costs its distance,
// more below and more with little free room beside it, and much more for the height it covers
// of other cards; it counts less the deeper it lies in other cards' room, unless the column is
// full. The card takes the blend of the cheapest sides, and stays at the wanted centre as far
// as that lies free of other cards' room.
double settle(const Column& c, double wanted, const std::vector<Block>& blocks) {
    if (!std::isfinite(wanted)) return wanted;
    const FreeRoom free(blocks);
    const double reach = 2.0 * (c.hh + c.gap);
    const double fullness = reach > 0.0 ? smooth(1.0 - free.within(c.top, c.bottom) / reach) : 0.0;
    const double coverCost = kCover + kFullCover * fullness;
    // How far a centre reaches into a block's room, as far as the block counts.
    const auto reachInto = [](double y, const Block& b) {
        return b.presence * b.firm * coveredIn(y, b);
    };
    const auto cost = [&](double y) {
        double distance = std::fabs(y - wanted);
        if (y > wanted) distance *= kBelow;
        if (reach > 0.0) {
            const double room =
                std::max(free.within(y - reach, y), free.within(y, y + reach)) / reach;
            distance *= 1.0 + kTight * (1.0 - std::min(room, 1.0));
        }
        double covered = 0.0;
        for (const Block& b : blocks) covered += reachInto(y, b);
        return distance + coverCost * covered;
    };

    double held = 0.0;
    for (const Block& b : blocks) held = std::max(held, reachInto(wanted, b));
    if (!(held > 0.0)) return wanted;  // free: the card stays exactly where it wants to be

    std::vector<Side> sides;
    for (const Block& b : blocks) {
        for (const double side : {b.lo, b.hi}) {
            const double y = std::clamp(side, c.top, c.bottom);
            // 1 where y lies free of every block, falling to 0 where it is covered fully.
            double deepest = 0.0;
            for (const Block& other : blocks) {
                if (other.depth > 0.0)
                    deepest = std::max(deepest, reachInto(y, other) / other.depth);
            }
            const double f = 1.0 - std::min(deepest, 1.0);
            const double weight = b.presence * (f + fullness * (1.0 - f));
            if (weight > 0.0) sides.push_back({y, cost(y), std::min(weight, 1.0)});
        }
    }
    // Unreachable while the wanted centre is held: a held centre's block has a side, which
    // counts unless it lies deep in other blocks, and then some other side lies free.
    if (sides.empty()) return wanted;
    std::sort(sides.begin(), sides.end(),
              [](const Side& a, const Side& b) { return a.cost < b.cost; });
    const double side = blendSides(sides);
    // The farther the side, the deeper the card may reach into others' room before it has left
    // the wanted centre for it: a short way is made quickly, a long one gradually.
    const double band = std::max(c.gap, kStayReach * std::fabs(side - wanted));
    double stay = 1.0;
    for (const Block& b : blocks) {
        const double limit = std::min(kStayDepth * b.depth, band);
        if (limit > 0.0) {
            stay = std::min(stay, 1.0 - std::min(reachInto(wanted, b) / limit, 1.0));
        }
    }
    return stay * wanted + (1.0 - stay) * side;
}

}  // namespace

CardPlacement placeCard(const FrameSettings& centre, const FrameSettings::Label& label,
                        int imageWidth, int imageHeight, const std::vector<CardBounds>& placed) {
    const double width = centre.width;
    const double height = centre.height;
    const double s = height / 1080.0;
    const double px = s * centre.labelSize;
    const double hw = imageWidth / 2.0;
    const double hh = imageHeight / 2.0;
    const double ax = (0.5 + 0.5 * label.x) * width;
    const double ay = (0.5 - 0.5 * label.y) * height;
    // The last station's card clears the pin.
    const double lift = 16.0 * s + (label.last && centre.routePin ? 46.0 * s : 0.0);
    const double margin = 20.0 * s;
    Column column;
    column.cx = std::clamp(ax, margin + hw, std::max(margin + hw, width - hw - margin));
    column.hw = hw;
    column.hh = hh;
    column.gap = 8.0 * s;
    column.top = margin + hh;
    column.bottom = std::max(margin + hh, height - hh - margin);
    const double wanted = std::clamp(ay - lift - hh, column.top, column.bottom);
    const double cx = column.cx;

    const double cy = settle(column, wanted, blocksOf(column, placed));

    CardPlacement out;
    out.bounds = {cx - hw, cy - hh, cx + hw, cy + hh, claimAt(label.alpha)};
    // The drawn quad holds card, stem and anchor, with room for the shadow below.
    const double left = std::min(out.bounds.left, ax) - 26.0 * s;
    const double top = std::min(out.bounds.top, ay) - 26.0 * s;
    const double right = std::max(out.bounds.right, ax) + 26.0 * s;
    const double bottom = std::max(out.bounds.bottom, ay) + 32.0 * s;
    const double qx = (left + right) / 2.0;
    const double qy = (top + bottom) / 2.0;
    const auto f = [](double v) { return static_cast<float>(v); };
    LabelU& u = out.block;
    u.rect = {f(qx), f(qy), f((right - left) / 2.0), f((bottom - top) / 2.0)};
    u.card = {f(cx - qx), f(cy - qy), f(hw), f(hh)};
    u.anchor = {f(ax - qx), f(ay - qy), f(5.5 * s), f(label.alpha)};
    u.style = {f(centre.labelStyle), f(std::min(1.05 * px, hh)), f(s), f(centre.exposure)};
    u.colour = {centre.routeColour.r, centre.routeColour.g, centre.routeColour.b, 1.0f};
    u.screen = {f(width), f(height), 0.0f, 0.0f};
    return out;
}

}  // namespace ql3d
