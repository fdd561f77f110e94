#include "card_layout.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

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

// Far below a pixel: centres this close to a margin count as inside it, distances this close
// as equal.
constexpr double kSlack = 1e-6;

// Centres strictly between lo and hi bring the card closer than the gap to a card placed before.
struct Span {
    double lo = 0.0;
    double hi = 0.0;
};

// The card comes closer than the gap to p across: p stands in the card's column.
bool sharesColumn(const Column& c, const CardBounds& p) {
    return c.cx + c.hw + c.gap > p.left && c.cx - c.hw - c.gap < p.right;
}

// How firmly a card keeps later cards away at a label's opacity: fully when it shows fully,
// not at all below a quarter, smoothly between. The cards it pushed glide back while it fades
// instead of jumping when it is gone.
double claimAt(double alpha) {
    const double t = alpha > 0.25 ? std::min((alpha - 0.25) / 0.75, 1.0) : 0.0;
    return t * t * (3.0 - 2.0 * t);
}

// A placed card's claim within 0..1; one of unknown claim keeps all its room.
double claimOf(const CardBounds& p) {
    return std::isnan(p.claim) ? 1.0 : std::clamp(p.claim, 0.0, 1.0);
}

// The cards placed before that share the column, as merged, sorted spans of forbidden centres.
std::vector<Span> blockedSpans(const Column& c, const std::vector<CardBounds>& placed) {
    std::vector<Span> spans;
    for (const CardBounds& p : placed) {
        if (!sharesColumn(c, p)) continue;
        Span span{p.top - c.gap - c.hh, p.bottom + c.gap + c.hh};
        // A fading card's span shrinks towards its middle and is gone when it claims nothing.
        const double claim = claimOf(p);
        if (claim < 1.0) {
            const double mid = span.lo / 2.0 + span.hi / 2.0;
            const double half = (span.hi - span.lo) / 2.0 * claim;
            span = {mid - half, mid + half};
        }
        if (span.lo < span.hi) spans.push_back(span);  // also leaves out NaN
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.lo < b.lo; });
    std::vector<Span> merged;
    for (const Span& span : spans) {
        // Spans that only touch leave the touching centre free.
        if (!merged.empty() && span.lo < merged.back().hi) {
            merged.back().hi = std::max(merged.back().hi, span.hi);
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

// The free centre nearest to the wanted one, above on a tie (within rounding, so that cards
// wanting one height do not flip sides with the noise); false when the column is full.
bool nearestFree(const Column& c, double wanted, const std::vector<Span>& spans, double& cy) {
    const auto inside = std::find_if(spans.begin(), spans.end(), [&](const Span& span) {
        return wanted > span.lo && wanted < span.hi;
    });
    if (inside == spans.end()) {
        cy = wanted;
        return true;
    }
    const bool above = inside->lo >= c.top - kSlack;
    const bool below = inside->hi <= c.bottom + kSlack;
    if (above && (!below || wanted - inside->lo <= inside->hi - wanted + kSlack)) {
        cy = inside->lo;
        return true;
    }
    if (below) {
        cy = inside->hi;
        return true;
    }
    return false;
}

// Where the column is full: the centre where the card covers the least area of the cards placed
// before, each weighted by its claim, nearest to the wanted one among equals. The covered area
// is piecewise linear in the centre, so its least value lies at a kink, at a margin or at the
// wanted centre.
double leastCovering(const Column& c, double wanted, const std::vector<CardBounds>& placed) {
    struct Kink {
        double at;
        double slope;
    };
    std::vector<Kink> kinks;
    std::vector<std::pair<double, const CardBounds*>> under;  // x overlap by claim, card
    double most = 0.0;
    for (const CardBounds& p : placed) {
        const double wide =
            (std::min(c.cx + c.hw, p.right) - std::max(c.cx - c.hw, p.left)) * claimOf(p);
        if (!(wide > 0.0) || !(p.top < p.bottom)) continue;
        under.emplace_back(wide, &p);
        most += wide * 2.0 * c.hh;
        // Covered height: rises from the card's bottom reaching p, level while one holds the
        // other, falls until its top leaves p.
        kinks.push_back({p.top - c.hh, wide});
        kinks.push_back({std::min(p.top + c.hh, p.bottom - c.hh), -wide});
        kinks.push_back({std::max(p.top + c.hh, p.bottom - c.hh), -wide});
        kinks.push_back({p.bottom + c.hh, wide});
    }
    const auto coveredAt = [&](double cy) {
        double area = 0.0;
        for (const auto& [wide, p] : under) {
            const double high = std::min(cy + c.hh, p->bottom) - std::max(cy - c.hh, p->top);
            if (high > 0.0) area += wide * high;
        }
        return area;
    };
    std::sort(kinks.begin(), kinks.end(), [](const Kink& a, const Kink& b) { return a.at < b.at; });

    const double tolerance = 1e-9 * std::max(most, 1.0);
    double best = wanted;
    double bestArea = coveredAt(wanted);
    const auto consider = [&](double cy, double area) {
        if (area < bestArea - tolerance ||
            (area <= bestArea + tolerance && std::fabs(cy - wanted) < std::fabs(best - wanted))) {
            best = cy;
            bestArea = area;
        }
    };
    // Walk the kinks from the top margin down, carrying the area along the slope.
    double at = c.top;
    double area = coveredAt(at);
    double slope = 0.0;
    size_t k = 0;
    for (; k < kinks.size() && kinks[k].at <= at; ++k) slope += kinks[k].slope;
    consider(at, area);
    for (; k < kinks.size() && kinks[k].at < c.bottom; ++k) {
        area += slope * (kinks[k].at - at);
        at = kinks[k].at;
        slope += kinks[k].slope;
        consider(at, area);
    }
    consider(c.bottom, area + slope * (c.bottom - at));
    return best;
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

    // A card goes to the free place nearest to where it wants to be, above or below; only in a
    // full column does it cover others, as little as it can.
    double cy = wanted;
    if (!nearestFree(column, wanted, blockedSpans(column, placed), cy)) {
        cy = leastCovering(column, wanted, placed);
    }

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
