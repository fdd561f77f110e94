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

// A card moving this far against the place it would take alone from one frame to the next
// (pixels at 1080 lines) changes place: it does so while faint.
constexpr double kJumpStep = 30.0;

// A card shows fully this many frames away from a change of place, and not at all at one.
constexpr double kFadeFrames = 3.0;

// Two changes of place of a card this many frames apart or closer make one: the card stays out of
// sight between them instead of showing for a moment at a place it is about to leave.
constexpr int kOnceIn = 15;
static_assert(kOnceIn <= kLabelsAround, "the frames around must show both changes");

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
// label's opacity, dimmed where it lies on another card) and how far other cards pushed it down
// from the place it would take alone (inside the picture, clear of the pin, in its column).
struct Laid {
    CardBounds bounds;
    double shown = 0.0;
    double pushed = 0.0;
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

// The cards of one frame's labels in the order asked (the order of the labels), each above its
// station, inside the picture, clear of the pin and at the free place of its column nearest to
// that. A request that names no label of the frame gets a card that is not valid.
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
        out.pushed = place.y - column.wanted;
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

// The labels' indices in the order of their stations, the same station in the order of the labels.
std::vector<std::pair<std::size_t, std::size_t>> byStation(
    const std::vector<FrameSettings::Label>& labels) {
    std::vector<std::pair<std::size_t, std::size_t>> order;
    order.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) order.push_back({labels[i].station, i});
    std::sort(order.begin(), order.end());
    return order;
}

// Whether no station has two labels in the frame (`order`, its labels by station).
bool distinct(const std::vector<std::pair<std::size_t, std::size_t>>& order) {
    return std::adjacent_find(order.begin(), order.end(), [](const auto& a, const auto& b) {
               return a.first == b.first;
           }) == order.end();
}

// How the labels of one frame are known in others: by station, or, where the frame repeats a
// station (one built by hand that leaves them unset), by text.
struct Identities {
    std::vector<std::pair<std::size_t, std::size_t>> order;  // the labels by station
    bool stationsApart = false;

    explicit Identities(const std::vector<FrameSettings::Label>& labels)
        : order(byStation(labels)), stationsApart(distinct(order)) {}
};

bool sameText(const FrameSettings::Label& a, const FrameSettings::Label& b) {
    return a.text.title == b.text.title && a.text.subtitle == b.text.subtitle;
}

// For each label of a frame (`from`), the label of `to` of the same station, or kNone where
// that station has no label in `to`. Titles may repeat on a route; stations do not.
std::vector<std::size_t> matchByStation(const Identities& from, const Identities& to,
                                        std::size_t count) {
    const auto& a = from.order;
    const auto& b = to.order;
    std::vector<std::size_t> match(count, kNone);
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i].first < b[j].first) {
            ++i;
        } else if (b[j].first < a[i].first) {
            ++j;
        } else {
            match[a[i++].second] = b[j++].second;
        }
    }
    return match;
}

// The same for frames that do not tell their stations apart: the same text, counted in order.
std::vector<std::size_t> matchByText(const std::vector<FrameSettings::Label>& from,
                                     const std::vector<FrameSettings::Label>& to) {
    // Mostly the same stations are labelled in both frames.
    if (std::equal(from.begin(), from.end(), to.begin(), to.end(), sameText)) {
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

double pixelSizeOf(const FrameSettings& centre, double labelSize) {
    return centre.height / 1080.0 * labelSize;
}

// Each card of a frame around, laid out as that frame's own layout does: all its labels with a
// card, in their order, at the sizes of their cards at that frame's label size. A label matched
// to a card of this frame at this frame's size has that card's size; any other is measured. One
// whose label has no card there is not valid.
std::vector<Laid> laidAround(const FrameSettings& centre, const Identities& centreIds,
                             const std::vector<FrameSettings::Label>& labels, double labelSize,
                             const std::vector<std::pair<std::size_t, CardRequest>>& requests,
                             const CardMeasure& measure) {
    const Identities ids(labels);
    const std::vector<std::size_t> match =
        centreIds.stationsApart && ids.stationsApart
            ? matchByStation(centreIds, ids, centre.labels.size())
            : matchByText(centre.labels, labels);
    // The card of this frame that each label there continues, if any.
    std::vector<std::size_t> from(labels.size(), kNone);
    for (std::size_t r = 0; r < requests.size(); ++r) {
        const std::size_t there = match[requests[r].first];
        if (there != kNone) from[there] = r;
    }
    const double px = pixelSizeOf(centre, labelSize);
    const bool sameSize = px == pixelSizeOf(centre, centre.labelSize);
    std::vector<std::pair<std::size_t, CardRequest>> asked;
    asked.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        CardRequest size{i, 0, 0};
        if (from[i] != kNone && sameSize) {
            size = requests[from[i]].second;
            size.label = i;
        } else if (!measure || !measure(labels[i], px, &size.width, &size.height)) {
            continue;
        }
        asked.push_back({i, size});
    }
    const std::vector<Laid> laid = placeAll(centre, labels, asked);
    std::vector<Laid> cards(requests.size());
    for (std::size_t a = 0; a < asked.size(); ++a) {
        const std::size_t r = from[asked[a].first];
        if (r != kNone) cards[r] = laid[a];
    }
    return cards;
}

// How much each card shows of what it would: nothing at a change of place (a move of more than
// kJumpStep from one frame to the next against the place it would take alone) and rising
// smoothly to all of it kFadeFrames frames away from one; nothing, too, between two changes at
// most kOnceIn frames apart. The frames around are laid out as they lay themselves out, each at
// its own label size. A card held at the picture's edge while its station moves on does not
// change place: only another card moves it.
std::vector<double> settledAmong(const FrameSettings& centre,
                                 const std::vector<std::pair<std::size_t, CardRequest>>& requests,
                                 const CardMeasure& measure, const std::vector<Laid>& here) {
    std::vector<double> settled(requests.size(), 1.0);
    const auto around = static_cast<std::size_t>(2 * kLabelsAround + 1);
    if (centre.labelsAround.size() != around || requests.empty()) return settled;
    const bool sized = centre.labelSizesAround.size() == around;
    // Each card's box and push in each frame around; this frame's are already laid out.
    const Identities centreIds(centre.labels);
    std::vector<std::vector<Laid>> frames(around);
    for (std::size_t k = 0; k < around; ++k) {
        if (k == static_cast<std::size_t>(kLabelsAround)) continue;
        frames[k] =
            laidAround(centre, centreIds, centre.labelsAround[k],
                       sized ? centre.labelSizesAround[k] : centre.labelSize, requests, measure);
    }
    const auto card = [&](std::size_t k, std::size_t r) -> const Laid& {
        return k == static_cast<std::size_t>(kLabelsAround) ? here[r] : frames[k][r];
    };
    const double jump = kJumpStep * centre.height / 1080.0;
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (std::size_t r = 0; r < requests.size(); ++r) {
        // The nearest changes of place before and after this frame, in frames from it.
        double before = -kInfinity;
        double after = kInfinity;
        for (std::size_t k = 0; k + 1 < around; ++k) {
            const Laid& a = card(k, r);
            const Laid& b = card(k + 1, r);
            if (!a.valid || !b.valid || std::fabs(b.pushed - a.pushed) <= jump) continue;
            const double at = static_cast<double>(k) + 0.5 - kLabelsAround;
            if (at < 0.0) {
                before = std::max(before, at);
            } else {
                after = std::min(after, at);
            }
        }
        const double nearest = after - before <= kOnceIn ? 0.0 : std::min(-before, after);
        settled[r] = smooth(nearest / kFadeFrames);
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
    // Nothing moves the station's dot: it shows at its label's opacity while the card fades.
    u.screen = {f(centre.width), f(centre.height), f(opacityOf(label)), 0.0f};
    return u;
}

}  // namespace

std::vector<PlacedCard> layoutCards(const FrameSettings& centre,
                                    const std::vector<CardRequest>& requests,
                                    const CardMeasure& measure) {
    std::vector<std::pair<std::size_t, CardRequest>> asked;
    asked.reserve(requests.size());
    for (const CardRequest& r : requests) {
        if (r.label < centre.labels.size()) asked.push_back({r.label, r});
    }
    // Every frame lays its cards out in the order of its labels, so that the frames around,
    // laid out here, come out as they do on their own.
    std::stable_sort(asked.begin(), asked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::vector<Laid> here = placeAll(centre, centre.labels, asked);
    const std::vector<double> settled = settledAmong(centre, asked, measure, here);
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
