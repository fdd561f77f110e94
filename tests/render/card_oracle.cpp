/*
 * Builds still test frames from pixel stations, works out where each card would sit on its own,
 * and checks a placed layout against the card promises by brute force. checkStill takes the cards
 * in order and judges each only against the cards before it, so earlier cards take precedence. For
 * each card it tries a small set of candidate tops, tests which are free and how much each would
 * cover, then compares the card's real top against the best of them. seenCards and Moves::add work
 * across a run of frames: a card's move counts only beyond the move of its alone place.
 */
#include "card_oracle.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "render_fixture.hpp"

namespace cardtest {

namespace {

// Marks "no free place found" in the nearest-distance searches and gives a column unbounded height
// when only its sideways reach matters.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Closer than `gap` to p, widened across by `beside` on either side, allowing for rounding.
bool crowds(double left, double top, double right, double bottom, const ql3d::CardBounds& p,
            double gap, double beside = 0.0) {
    // Edges that only touch within 1e-6 do not count: with gap 8, a right edge at 92 against
    // p.left at 100 does not crowd.
    const double slack = 1e-6;
    return right + gap + beside > p.left + slack && left - gap - beside < p.right - slack &&
           bottom + gap > p.top + slack && top - gap < p.bottom - slack;
}

double overlapArea(double left, double top, double right, double bottom,
                   const ql3d::CardBounds& p) {
    const double w = std::min(right, p.right) - std::max(left, p.left);
    const double h = std::min(bottom, p.bottom) - std::max(top, p.top);
    return w > 0.0 && h > 0.0 ? w * h : 0.0;
}

std::string describe(const ql3d::PlacedCard& c, const std::string& what) {
    std::ostringstream out;
    out << "card of label " << c.label << " at (" << c.bounds.left << ", " << c.bounds.top
        << ") showing " << c.shown << ": " << what;
    return out.str();
}

}  // namespace

// Pixel stations become normalized coordinates with y flipped: on 1920x1080, (960, 0) gives x 0
// and y 1. The default labels are dropped first, so label i is station i and is titled "S"
// followed by i.
ql3d::FrameSettings stationFrame(const std::vector<Station>& stations, int width, int height) {
    ql3d::FrameSettings f = qltest::plainFrame(width, height, 30.0);
    f.labels.clear();
    for (const Station& s : stations) {
        ql3d::FrameSettings::Label label;
        label.x = 2.0 * s.ax / width - 1.0;
        label.y = 1.0 - 2.0 * s.ay / height;
        label.alpha = s.alpha;
        label.text.title = "S" + std::to_string(f.labels.size());
        label.station = f.labels.size();
        f.labels.push_back(label);
    }
    return f;
}

std::vector<ql3d::CardRequest> requestsFor(const std::vector<Station>& stations) {
    std::vector<ql3d::CardRequest> requests;
    for (std::size_t i = 0; i < stations.size(); ++i)
        requests.push_back({i, stations[i].width, stations[i].height});
    return requests;
}

// Ignores the label and the size argument, and never reports a failure.
ql3d::CardMeasure sized(int w, int h) {
    return [w, h](const ql3d::FrameSettings::Label&, double, int* width, int* height) {
        *width = w;
        *height = h;
        return true;
    };
}

// Undoes the normalized x, centres the card over its station, and clamps it between margins scaled
// by height/1080. The max keeps the clamp's upper bound at or above its lower one when the card is
// wider than the room between margins. Example on 1920x1080 with w 200: a station at x 50 gives 50
// - 100 = -50, clamped to 20.
double aloneLeft(const ql3d::FrameSettings& f, const ql3d::FrameSettings::Label& label, double w) {
    const double margin = 20.0 * f.height / 1080.0;
    const double ax = (0.5 + 0.5 * label.x) * f.width;
    return std::clamp(ax - w / 2.0, margin, std::max(margin, f.width - margin - w));
}

// Example on 1920x1080, not the last label: a station at y 540 with h 60 gives 540 - 16 - 60 =
// 464.
double aloneTop(const ql3d::FrameSettings& f, const ql3d::FrameSettings::Label& label, double h) {
    const double s = f.height / 1080.0;
    const double margin = 20.0 * s;
    const double ay = (0.5 - 0.5 * label.y) * f.height;
    const double lift = 16.0 * s + (label.last && f.routePin ? 46.0 * s : 0.0);
    return std::clamp(ay - lift - h, margin, std::max(margin, f.height - margin - h));
}

// Every length scales with height/1080, so 1080 px frames use whole pixels.
StillCheck checkStill(const ql3d::FrameSettings& f, const std::vector<ql3d::PlacedCard>& cards) {
    StillCheck check;
    const double H = f.height;
    const double s = H / 1080.0;
    const double margin = 20.0 * s, gap = 8.0 * s;
    const double tolerance = 1.0 * s;
    for (std::size_t k = 0; k < cards.size(); ++k) {
        const ql3d::PlacedCard& c = cards[k];
        const ql3d::FrameSettings::Label& label = f.labels.at(c.label);
        const double w = c.bounds.right - c.bounds.left, h = c.bounds.bottom - c.bounds.top;
        const double alpha = std::clamp(label.alpha, 0.0, 1.0);
        ++check.cards;
        // The dimmed count is taken for every card, whatever faults it has.
        if (c.shown < alpha * kFully) ++check.dimmed;
        const auto fault = [&](const std::string& what) {
            check.faults.push_back(describe(c, what));
        };

        // Its column, the top it wants and the margins.
        const double left = aloneLeft(f, label, w);
        const double lowest = std::max(margin, H - margin - h);
        const double wantedTop = aloneTop(f, label, h);
        if (std::fabs(c.bounds.left - left) > 1e-6) fault("not in its station's column");
        if (c.bounds.top < margin - 1e-6 || c.bounds.top > lowest + 1e-6)
            fault("outside the margins");
        // Written negated so that a NaN shown also faults.
        if (!(c.shown >= 0.0 && c.shown <= alpha + 1e-12)) fault("shows more than its label");

        // Cards that show keep others out of their room; the faint ones and those beside the
        // column within a card's height may push a card too.
        bool faintOrBeside = false;
        bool partlyFaint = false;
        // The widening is applied sideways, by half of each card's height plus the gap. With
        // infinite vertical bounds, only horizontal nearness decides.
        for (std::size_t j = 0; j < k; ++j) {
            const ql3d::PlacedCard& p = cards[j];
            const double beside = (p.bounds.bottom - p.bounds.top) / 2.0 + gap + h / 2.0;
            const bool near = crowds(left, -kInf, left + w, kInf, p.bounds, gap, beside);
            // A nearby card between 0.25 and kShows makes the card partly faint as well as
            // faint-or-beside, which also switches off the least-cover check below.
            if (near && p.shown > 0.25 && p.shown < kShows) faintOrBeside = partlyFaint = true;
            if (near && !crowds(left, -kInf, left + w, kInf, p.bounds, gap) && p.shown > 0.25)
                faintOrBeside = true;
        }
        // Strict mode counts only cards that show at least kShows, at their plain size. Loose mode
        // counts every card above 0.25 and widens it sideways as above, so a loose-free top is
        // also strict-free.
        const auto freeOf = [&](double top, bool loose) {
            for (std::size_t j = 0; j < k; ++j) {
                const ql3d::PlacedCard& p = cards[j];
                if (loose ? p.shown <= 0.25 : p.shown < kShows) continue;
                const double beside =
                    loose ? (p.bounds.bottom - p.bounds.top) / 2.0 + gap + h / 2.0 : 0.0;
                if (crowds(left, top, left + w, top + h, p.bounds, gap, beside)) return false;
            }
            return true;
        };
        double nearestStrict = kInf, nearestLoose = kInf, nearestAbove = kInf;
        double leastCover = kInf;
        std::vector<std::pair<double, double>> covers;  // top, area
        // The nearest free place lies at the wanted top or against the room of a card before;
        // the cover changes slope only where an edge meets an edge: those tops are enough.
        std::vector<double> tops{wantedTop, margin, lowest};
        for (std::size_t j = 0; j < k; ++j) {
            const ql3d::CardBounds& p = cards[j].bounds;
            // The first two are the tops that sit just clear of p by the gap above and below. The
            // other four line the card's edges up with p's edges, where the cover area changes
            // slope.
            for (const double t :
                 {p.top - gap - h, p.bottom + gap, p.top - h, p.top, p.bottom - h, p.bottom})
                tops.push_back(std::clamp(t, margin, lowest));
        }
        // For each candidate top, records the nearest strict, above and loose free distances and
        // the area covered by cards that show.
        for (const double top : tops) {
            const double d = std::fabs(top - wantedTop);
            if (freeOf(top, false)) {
                nearestStrict = std::min(nearestStrict, d);
                if (top <= wantedTop) nearestAbove = std::min(nearestAbove, d);
            }
            if (freeOf(top, true)) nearestLoose = std::min(nearestLoose, d);
            double area = 0.0;
            for (std::size_t j = 0; j < k; ++j) {
                if (cards[j].shown >= kShows)
                    area += overlapArea(left, top, left + w, top + h, cards[j].bounds);
            }
            leastCover = std::min(leastCover, area);
            covers.emplace_back(top, area);
        }

        const double distance = std::fabs(c.bounds.top - wantedTop);
        // Placement is judged only for fully shown cards. For example, alpha 0.5 needs shown of at
        // least 0.4995, and alpha 0 skips the check.
        if (c.shown >= alpha * kFully && alpha > 0.0) {
            // A card shown fully keeps the gap, but for what dims it by less than 0.001.
            for (std::size_t j = 0; nearestStrict < kInf && j < k; ++j) {
                // A quarter pixel is taken off the gap so that rounding at exactly the gap does
                // not fault.
                if (cards[j].shown >= kShows &&
                    crowds(c.bounds.left, c.bounds.top, c.bounds.right, c.bounds.bottom,
                           cards[j].bounds, gap - 0.25 * s))
                    fault("fully shown within the gap of a card that shows");
            }
            if (nearestLoose < kInf && distance > nearestLoose + tolerance)
                fault("farther than the nearest free place (" + std::to_string(nearestLoose) + ")");
            // The strict distance and the tie rule bind only when no faint or beside card could
            // have pushed this one.
            if (!faintOrBeside && nearestStrict < kInf) {
                if (distance > nearestStrict + tolerance)
                    fault("farther than the nearest free place (" + std::to_string(nearestStrict) +
                          ")");
                // A tie goes above.
                if (c.bounds.top > wantedTop && nearestAbove <= distance + 1e-6 &&
                    nearestAbove + distance > tolerance)
                    fault("below although a place above is as near");
            }
        }
        // Runs for any card, fully shown or not, when no strict-free top exists.
        if (nearestStrict == kInf && !partlyFaint) {
            double area = 0.0;
            for (std::size_t j = 0; j < k; ++j) {
                if (cards[j].shown >= kShows)
                    area += overlapArea(c.bounds.left, c.bounds.top, c.bounds.right,
                                        c.bounds.bottom, cards[j].bounds);
            }
            // Relative slack so large areas do not fault from rounding.
            const double slack = 1e-6 * std::max(1.0, leastCover);
            if (area > leastCover + slack) fault("covers more than the least possible");
            double nearestLeast = kInf;
            for (const auto& [top, a] : covers) {
                if (a <= leastCover + slack)
                    nearestLeast = std::min(nearestLeast, std::fabs(top - wantedTop));
            }
            // A faint card may stand at the other side of a tie, within the reach of its fade.
            const double allowed = tolerance + (c.shown >= alpha * kFully ? 0.0 : 24.0 * s);
            if (distance > nearestLeast + allowed)
                fault("farther than the nearest place that covers least");
        }
        // This overlap rule applies whatever the placement checks found.
        for (std::size_t j = 0; j < k; ++j) {
            if (c.shown >= kShows && cards[j].shown >= kShows &&
                overlapArea(c.bounds.left, c.bounds.top, c.bounds.right, c.bounds.bottom,
                            cards[j].bounds) > 1e-6)
                fault("covers the card of label " + std::to_string(cards[j].label) +
                      " while both show");
        }
    }
    return check;
}

// Cards sharing a station overwrite one another; the last one wins.
std::map<std::size_t, Seen> seenCards(const ql3d::FrameSettings& f,
                                      const std::vector<ql3d::PlacedCard>& cards) {
    std::map<std::size_t, Seen> seen;
    for (const ql3d::PlacedCard& c : cards) {
        const ql3d::FrameSettings::Label& label = f.labels.at(c.label);
        Seen& s = seen[label.station];
        s.title = label.text.title;
        s.cx = (c.bounds.left + c.bounds.right) / 2.0;
        s.cy = (c.bounds.top + c.bounds.bottom) / 2.0;
        const double w = c.bounds.right - c.bounds.left, h = c.bounds.bottom - c.bounds.top;
        s.wx = aloneLeft(f, label, w) + w / 2.0;
        s.wy = aloneTop(f, label, h) + h / 2.0;
        s.shown = c.shown;
    }
    return seen;
}

// Keeps only the largest step over all calls. Stations new in now are skipped, as are cards at or
// below half shown in both frames. Example: a card moving 10 px right while its alone place also
// moves 10 px right gives a step of 0.
void Moves::add(const std::map<std::size_t, Seen>& before, const std::map<std::size_t, Seen>& now,
                const std::string& at) {
    for (const auto& [station, card] : now) {
        const auto was = before.find(station);
        if (was == before.end()) continue;
        const Seen& old = was->second;
        if (card.shown <= 0.5 && old.shown <= 0.5) continue;
        const double step = std::hypot((card.cx - old.cx) - (card.wx - old.wx),
                                       (card.cy - old.cy) - (card.wy - old.wy));
        if (step > largest) {
            largest = step;
            std::ostringstream out;
            out << card.title << " " << at << ": showing " << old.shown << " then " << card.shown
                << ", from (" << old.cx << ", " << old.cy << ") to (" << card.cx << ", " << card.cy
                << ")";
            where = out.str();
        }
    }
}

}  // namespace cardtest
