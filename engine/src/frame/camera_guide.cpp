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

double bearing(const Vec3& from, const Vec3& to) {
    return degrees(std::atan2(to.x - from.x, to.y - from.y));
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
        // Keeps the heading continuous across north, whatever order the bearings wrap in.
        if (started_) h = previous_ + std::remainder(h - previous_, 360.0);
        started_ = true;
        previous_ = h;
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
    double previous_ = 0.0;
    bool started_ = false;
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

    WindowSums sums(d, w);
    const Vec3 still{0.0, 0.0, 0.0};
    const Vec3 first = at(0);
    const Vec3 last = at(points.size() - 1);
    // Before the start and after the end the route stands still and keeps its end bearings.
    sums.add(d - w, 0.0, first, still, bearing(first, route.positionAt(std::min(length, 1.0))));
    Vec3 a = first;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Vec3 b = at(i + 1);
        const double s0 = route.cumulative[i];
        const double s1 = route.cumulative[i + 1];
        if (s1 - s0 > 1e-9) {
            const double span = s1 - s0;
            const Vec3 g{(b.x - a.x) / span, (b.y - a.y) / span, (b.z - a.z) / span};
            sums.add(s0, s1, a, g, bearing(a, b));
        }
        a = b;
    }
    sums.add(length, d + w, last, still,
             bearing(route.positionAt(std::max(length - 1.0, 0.0)), last));
    std::array<double, 4> r = sums.result();
    r[2] *= scale;
    return r;
}

}  // namespace ql3d
