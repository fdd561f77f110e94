#include "ql3d/frame/camera_guide.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "clamp.hpp"
#include "ql3d/route/route_data.hpp"

namespace ql3d {

namespace {

// A turn within this many degrees of straight back is a turn round: either way, the camera turns
// at most a degree more than the other way, so the stretch around it chooses the way.
constexpr double kTurnRound = 0.5;

double bearing(const Vec3& from, const Vec3& to) {
    return degrees(std::atan2(to.x - from.x, to.y - from.y));
}

bool turnsRound(double turn) {
    return std::fabs(turn) > 180.0 - kTurnRound;
}

// Unwraps the bearings of the route's pieces in order from the start, each turn the shorter way:
// the heading is then one function of the distance along the route, whichever window looks at it.
// A turn round, where the shorter way is down to rounding, goes against the turns into and out of
// the stretch the route goes back along, so that the heading beyond comes out nearest the one
// before: a spur, or a street gone along, back and along again, unwinds instead of spinning the
// camera a full turn. Where those turns cancel, it goes clockwise.
void unwrap(std::vector<double>& h) {
    const size_t m = h.size();
    std::vector<double> turn(m, 0.0);  // turn[i]: from piece i - 1 to piece i
    for (size_t i = 1; i < m; ++i) turn[i] = std::remainder(h[i] - h[i - 1], 360.0);
    for (size_t i = 1; i < m; ++i) {
        if (!turnsRound(turn[i])) continue;
        // Pieces i - k .. i - 1 come back as pieces i .. i + k - 1.
        size_t k = 1;
        while (k < i && i + k < m && !turnsRound(turn[i - k]) && !turnsRound(turn[i + k]) &&
               turnsRound(std::remainder(h[i + k] - h[i - k - 1], 360.0)))
            ++k;
        // A turn round beyond the stretch is counted once decided, the one ahead not yet.
        const double in = turn[i - k];
        const double out = i + k < m && !turnsRound(turn[i + k]) ? turn[i + k] : 0.0;
        const bool clockwise = !(in + out >= kTurnRound);
        if (clockwise != (turn[i] > 0.0)) turn[i] -= std::copysign(360.0, turn[i]);
    }
    for (size_t i = 1; i < m; ++i) h[i] = h[i - 1] + turn[i];
}

// Sums of the raised-cosine weight times position and heading, piece by piece along the window.
// With u = s - d and k = pi / w, the weight is (1 + cos ku) / (2w); the factor 1 / (2w) is
// applied once at the end.
class WindowSums {
  public:
    WindowSums(double d, double w) : d_(d), w_(w), k_(std::numbers::pi / w) {}

    // A piece [s0, s1] of the route whose position is p0 + g (s - s0) and whose heading is h.
    void add(double s0, double s1, const Vec3& p0, const Vec3& g, double h) {
        const double lo = std::max(s0, d_ - w_);
        const double hi = std::min(s1, d_ + w_);
        if (!(hi > lo)) return;
        const double i0 = plain(hi - d_) - plain(lo - d_);
        const double i1 = moment(hi - d_) - moment(lo - d_);
        const double offset = d_ - s0;
        x_ += (p0.x + g.x * offset) * i0 + g.x * i1;
        y_ += (p0.y + g.y * offset) * i0 + g.y * i1;
        z_ += (p0.z + g.z * offset) * i0 + g.z * i1;
        heading_ += h * i0;
    }

    std::array<double, 4> result() const {
        const double f = 0.5 / w_;
        return {x_ * f, y_ * f, z_ * f, heading_ * f};
    }

  private:
    // Antiderivatives of 1 + cos ku and of u (1 + cos ku).
    double plain(double u) const { return u + std::sin(k_ * u) / k_; }
    double moment(double u) const {
        return u * u / 2.0 + u * std::sin(k_ * u) / k_ + std::cos(k_ * u) / (k_ * k_);
    }

    double d_;
    double w_;
    double k_;
    double x_ = 0.0;
    double y_ = 0.0;
    double z_ = 0.0;
    double heading_ = 0.0;
};

}  // namespace

std::array<double, 4> cameraGuide(const RouteData& route, double d, double w, double exaggeration) {
    const std::vector<Vec3>& points = route.points;
    if (points.empty()) return {0.0, 0.0, 0.0, 0.0};
    // A flight's points are drawn with their own heights; a route on the ground is scaled as a
    // whole at the end.
    const bool flight = route.flight();
    const auto at = [&](size_t i) {
        Vec3 p = points[i];
        if (flight) p.z = route.drawnHeight(i, exaggeration);
        return p;
    };
    const double scale = flight ? 1.0 : exaggeration;
    const double length = route.length;
    if (points.size() == 1 || !(length > 1e-9) || route.cumulative.size() != points.size()) {
        const Vec3 p = at(0);
        return {p.x, p.y, p.z * scale, 0.0};
    }
    w = std::max(w, 1.0);
    if (!std::isfinite(w)) w = 1.0;
    d = clampHiLo(d, 0.0, length);

    const auto hasLength = [&](size_t i) {
        return route.cumulative[i + 1] - route.cumulative[i] > 1e-9;
    };
    // Before the start and after the end the route stands still and keeps its end bearings.
    std::vector<double> headings;
    headings.push_back(bearing(points.front(), route.positionAt(std::min(length, 1.0))));
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        if (hasLength(i)) headings.push_back(bearing(points[i], points[i + 1]));
    }
    headings.push_back(bearing(route.positionAt(std::max(length - 1.0, 0.0)), points.back()));
    unwrap(headings);

    WindowSums sums(d, w);
    const Vec3 still{0.0, 0.0, 0.0};
    const Vec3 first = at(0);
    const Vec3 last = at(points.size() - 1);
    size_t piece = 0;
    sums.add(d - w, 0.0, first, still, headings[piece++]);
    Vec3 a = first;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Vec3 b = at(i + 1);
        if (hasLength(i)) {
            const double s0 = route.cumulative[i];
            const double s1 = route.cumulative[i + 1];
            const double span = s1 - s0;
            const Vec3 g{(b.x - a.x) / span, (b.y - a.y) / span, (b.z - a.z) / span};
            sums.add(s0, s1, a, g, headings[piece++]);
        }
        a = b;
    }
    sums.add(length, d + w, last, still, headings[piece]);
    std::array<double, 4> r = sums.result();
    r[2] *= scale;
    return r;
}

}  // namespace ql3d
