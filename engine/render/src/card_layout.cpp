#include "card_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "card_column.hpp"

namespace ql3d {

namespace {

using cards::smooth;

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// A card moving this far beyond its station from one frame to the next (pixels at 1080 lines)
// changes place: it does so while faint.
constexpr double kJumpStep = 30.0;

// How firmly a card keeps later cards away at its label's opacity: fully from 0.9, not at all
// below a quarter, smoothly between. The cards it pushed glide back while it fades instead of
// jumping when it is gone.
double claimAt(double alpha) {
    return smooth((alpha - 0.25) / 0.65);
}

double opacityOf(const FrameSettings::Label& label) {
    return std::isnan(label.alpha) ? 0.0 : std::clamp(label.alpha, 0.0, 1.0);
}

// A card of one frame where the plain rules put it: its box, how much it shows there (the
// label's opacity, dimmed where it lies on another card) and its station.
struct Laid {
    CardBounds bounds;
    double shown = 0.0;
    double ax = 0.0;
    double ay = 0.0;
    bool valid = false;
};

// A card placed before, as the column of the card being placed sees it. It holds the centres
// that would bring the two closer than the gap, shrunk towards their middle by its claim; a
// card beside the column holds a part of them that grows as the two come closer across,
// all of it when they are the gap apart: a card coming into the column pushes the other one
// out of its way before they touch.
cards::Block blockOf(const Laid& p, double cx, double hw, double hh, double gap) {
    cards::Block block;
    if (!p.valid || !(p.bounds.claim > 0.0)) return block;
    const CardBounds& b = p.bounds;
    const double half = (b.bottom - b.top) / 2.0 + gap + hh;
    const double apart = std::max(b.left - (cx + hw + gap), (cx - hw - gap) - b.right);
    const double beside = apart > 0.0 ? (half > 0.0 ? 1.0 - smooth(apart / half) : 0.0) : 1.0;
    const double share = b.claim * beside;
    const double mid = b.top / 2.0 + b.bottom / 2.0;
    const double across = std::min(cx + hw, b.right) - std::max(cx - hw, b.left);
    block.lo = mid - share * half;
    block.hi = mid + share * half;
    block.whole = share == 1.0;
    block.top = b.top;
    block.bottom = b.bottom;
    if (across > 0.0 && hw > 0.0) {
        block.cover = b.claim * std::min(across / (2.0 * hw), 1.0);
        // It may show this much at most.
        block.firm = smooth((p.shown - 0.8) / 0.1);
    }
    return block;
}

bool finiteBounds(const CardBounds& b) {
    return std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) &&
           std::isfinite(b.bottom) && b.left <= b.right && b.top <= b.bottom;
}

// The cards of one frame's labels in the order asked, each above its station, inside the
// picture, clear of the pin and at the free place of its column nearest to that. A request
// that names no label of the frame gets a card that is not valid.
std::vector<Laid> placeAll(const FrameSettings& f, const std::vector<FrameSettings::Label>& labels,
                           const std::vector<std::pair<std::size_t, CardRequest>>& requests) {
    const double width = f.width;
    const double height = f.height;
    const double s = height / 1080.0;
    const double margin = 20.0 * s;
    const double gap = 8.0 * s;
    std::vector<Laid> laid(requests.size());
    cards::Blocks blocks;
    blocks.list.reserve(requests.size());
    blocks.byTop.reserve(requests.size());
    blocks.byBottom.reserve(requests.size());
    cards::Scratch scratch;
    for (std::size_t r = 0; r < requests.size(); ++r) {
        const auto& [index, request] = requests[r];
        if (index >= labels.size()) continue;
        const FrameSettings::Label& label = labels[index];
        const double hw = std::max(request.width, 0) / 2.0;
        const double hh = std::max(request.height, 0) / 2.0;
        const double ax = (0.5 + 0.5 * label.x) * width;
        const double ay = (0.5 - 0.5 * label.y) * height;
        // The last station's card clears the pin.
        const double lift = 16.0 * s + (label.last && f.routePin ? 46.0 * s : 0.0);
        const double cx = std::clamp(ax, margin + hw, std::max(margin + hw, width - hw - margin));

        cards::Column column;
        column.top = margin + hh;
        column.bottom = std::max(column.top, height - hh - margin);
        column.halfHeight = hh;
        column.gap = gap;
        column.wanted = std::clamp(ay - lift - hh, column.top, column.bottom);
        blocks.list.resize(r);
        for (std::size_t j = 0; j < r; ++j) blocks.list[j] = blockOf(laid[j], cx, hw, hh, gap);
        const cards::Place place = cards::placeInColumn(column, blocks, scratch);
        Laid& out = laid[r];
        out.bounds = {cx - hw, place.y - hh, cx + hw, place.y + hh, claimAt(opacityOf(label))};
        out.valid = finiteBounds(out.bounds);
        out.shown = out.valid ? opacityOf(label) * place.clear : 0.0;
        out.ax = ax;
        out.ay = ay;
        if (out.valid) {
            const auto byTop = [&laid](std::size_t a, std::size_t b) {
                return laid[a].bounds.top < laid[b].bounds.top;
            };
            const auto byBottom = [&laid](std::size_t a, std::size_t b) {
                return laid[a].bounds.bottom < laid[b].bounds.bottom;
            };
            blocks.byTop.insert(
                std::upper_bound(blocks.byTop.begin(), blocks.byTop.end(), r, byTop), r);
            blocks.byBottom.insert(
                std::upper_bound(blocks.byBottom.begin(), blocks.byBottom.end(), r, byBottom), r);
        }
    }
    return laid;
}

// For each label of `from`, the label of `to` of the same station: the same text, counted in
// order, since a route may name two stations alike.
std::vector<std::size_t> matchLabels(const std::vector<FrameSettings::Label>& from,
                                     const std::vector<FrameSettings::Label>& to) {
    // Mostly the same stations are labelled in both frames.
    const auto same = [](const FrameSettings::Label& a, const FrameSettings::Label& b) {
        return a.text.title == b.text.title && a.text.subtitle == b.text.subtitle;
    };
    if (from.size() == to.size() && std::equal(from.begin(), from.end(), to.begin(), same)) {
        std::vector<std::size_t> match(from.size());
        for (std::size_t i = 0; i < match.size(); ++i) match[i] = i;
        return match;
    }
    using Key = std::pair<std::string, std::string>;
    std::map<Key, std::vector<std::size_t>> where;
    for (std::size_t i = 0; i < to.size(); ++i)
        where[{to[i].text.title, to[i].text.subtitle}].push_back(i);
    std::map<Key, std::size_t> seen;
    std::vector<std::size_t> match(from.size(), kNone);
    for (std::size_t i = 0; i < from.size(); ++i) {
        const Key key{from[i].text.title, from[i].text.subtitle};
        const auto found = where.find(key);
        const std::size_t n = seen[key]++;
        if (found != where.end() && n < found->second.size()) match[i] = found->second[n];
    }
    return match;
}

// How much each card shows of what it would: nothing at a change of place (a move beyond its
// station of more than kJumpStep from one frame to the next) and rising smoothly to all of it
// kLabelsAround frames away from one. The frames around are laid out as this one, with the
// text sizes of this frame's cards.
std::vector<double> settledAmong(const FrameSettings& centre,
                                 const std::vector<std::pair<std::size_t, CardRequest>>& requests,
                                 const std::vector<Laid>& here) {
    std::vector<double> settled(requests.size(), 1.0);
    const auto around = static_cast<std::size_t>(2 * kLabelsAround + 1);
    if (centre.labelsAround.size() != around) return settled;
    // Each card's box and station in each frame around; this frame's are already laid out.
    std::vector<std::vector<Laid>> frames(around);
    for (std::size_t k = 0; k < around; ++k) {
        if (k == static_cast<std::size_t>(kLabelsAround)) continue;
        const std::vector<std::size_t> match = matchLabels(centre.labels, centre.labelsAround[k]);
        std::vector<std::pair<std::size_t, CardRequest>> asked;
        asked.reserve(requests.size());
        for (const auto& [index, request] : requests)
            asked.push_back({index < match.size() ? match[index] : kNone, request});
        frames[k] = placeAll(centre, centre.labelsAround[k], asked);
    }
    const auto card = [&](std::size_t k, std::size_t r) -> const Laid& {
        return k == static_cast<std::size_t>(kLabelsAround) ? here[r] : frames[k][r];
    };
    const double jump = kJumpStep * centre.height / 1080.0;
    for (std::size_t r = 0; r < requests.size(); ++r) {
        double nearest = kLabelsAround;  // frames from this one to the nearest change of place
        for (std::size_t k = 0; k + 1 < around; ++k) {
            const Laid* a = &card(k, r);
            const Laid* b = &card(k + 1, r);
            if (!a->valid || !b->valid) continue;
            const double step = std::hypot((b->bounds.left - a->bounds.left) - (b->ax - a->ax),
                                           (b->bounds.top - a->bounds.top) - (b->ay - a->ay));
            if (!(step <= jump)) {
                const double from = std::fabs(static_cast<double>(k) + 0.5 - kLabelsAround);
                nearest = std::min(nearest, from);
            }
        }
        settled[r] = smooth(nearest / kLabelsAround);
    }
    return settled;
}

LabelU blockFor(const FrameSettings& centre, const FrameSettings::Label& label, const CardBounds& b,
                double shown) {
    const double s = centre.height / 1080.0;
    const double px = s * centre.labelSize;
    const double ax = (0.5 + 0.5 * label.x) * centre.width;
    const double ay = (0.5 - 0.5 * label.y) * centre.height;
    const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
    const double hw = (b.right - b.left) / 2.0, hh = (b.bottom - b.top) / 2.0;
    // The drawn quad holds card, stem and anchor, with room for the shadow below.
    const double left = std::min(b.left, ax) - 26.0 * s;
    const double top = std::min(b.top, ay) - 26.0 * s;
    const double right = std::max(b.right, ax) + 26.0 * s;
    const double bottom = std::max(b.bottom, ay) + 32.0 * s;
    const double qx = (left + right) / 2.0;
    const double qy = (top + bottom) / 2.0;
    const auto f = [](double v) { return static_cast<float>(v); };
    LabelU u;
    u.rect = {f(qx), f(qy), f((right - left) / 2.0), f((bottom - top) / 2.0)};
    u.card = {f(cx - qx), f(cy - qy), f(hw), f(hh)};
    u.anchor = {f(ax - qx), f(ay - qy), f(5.5 * s), f(shown)};
    u.style = {f(centre.labelStyle), f(std::min(1.05 * px, hh)), f(s), f(centre.exposure)};
    u.colour = {centre.routeColour.r, centre.routeColour.g, centre.routeColour.b, 1.0f};
    u.screen = {f(centre.width), f(centre.height), 0.0f, 0.0f};
    return u;
}

}  // namespace

std::vector<PlacedCard> layoutCards(const FrameSettings& centre,
                                    const std::vector<CardRequest>& requests) {
    std::vector<std::pair<std::size_t, CardRequest>> asked;
    asked.reserve(requests.size());
    for (const CardRequest& r : requests) {
        if (r.label < centre.labels.size()) asked.push_back({r.label, r});
    }
    const std::vector<Laid> here = placeAll(centre, centre.labels, asked);
    const std::vector<double> settled = settledAmong(centre, asked, here);
    std::vector<PlacedCard> placed;
    placed.reserve(asked.size());
    for (std::size_t r = 0; r < asked.size(); ++r) {
        PlacedCard out;
        out.label = asked[r].first;
        out.bounds = here[r].bounds;
        out.shown = here[r].shown * settled[r];
        out.block = blockFor(centre, centre.labels[out.label], out.bounds, out.shown);
        placed.push_back(out);
    }
    return placed;
}

}  // namespace ql3d
