#include "ql3d/route/route_data.hpp"

#include "ql3d/road_ribbon.hpp"
#include "ql3d/scene3d.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <utility>

namespace ql3d {

namespace {

// The shared line ribbon with u = -1 / +1 and v = the distance along the line: the renderer
// widens it on screen from the projected points and cuts it at the route head by v. The ground
// miter in the normal comes with the shared builder; the route program does not read it.
void buildRibbon(RouteData* r) {
    std::vector<RibbonAttributes> attributes(r->points.size());
    for (size_t i = 0; i < attributes.size(); ++i) attributes[i] = {1.0, r->cumulative[i]};
    // Adds nothing for fewer than two points, or where the indices would not fit 32 bits.
    appendRibbon(r->ribbon, r->indices, r->points, attributes);
}

// Cumulative distance of the route point nearest to the position; the first of equally near
// points wins.
double nearestPointDistance(const RouteData& r, const P2& at) {
    size_t best = 0;
    double bestSq = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < r.points.size(); ++i) {
        const double dx = r.points[i].x - at.x;
        const double dy = r.points[i].y - at.y;
        const double sq = dx * dx + dy * dy;
        if (sq < bestSq) {
            bestSq = sq;
            best = i;
        }
    }
    return r.cumulative[best];
}

void placeStations(RouteData* r, const std::vector<P2>& positions) {
    const size_t n = r->stationNames.size();
    r->stationDistances.resize(n);
    for (size_t i = 0; i < n; ++i) {
        double d = 0.0;
        if (i + 1 == n) {
            d = r->length;
        } else if (i > 0 && i < positions.size() && !r->points.empty()) {
            d = nearestPointDistance(*r, positions[i]);
        } else if (n >= 2) {
            d = r->length * static_cast<double>(i) / static_cast<double>(n - 1);
        }
        r->stationDistances[i] = d;
    }
}

// Where a distance falls on the line: between points from and to, at the fraction between them.
struct Place {
    size_t from = 0;
    size_t to = 0;
    double fraction = 0.0;
};

// The segment of positionAt: the first point up to 0 (also for NaN) and the last from the
// length on. An empty line gives point 0.
Place placeOf(const RouteData& r, double s) {
    const size_t n = r.points.size();
    if (!(s > 0.0) || n <= 1) return {};
    if (s >= r.length) return {n - 1, n - 1, 0.0};
    const auto it = std::upper_bound(r.cumulative.begin(), r.cumulative.end(), s);
    // Clamped so that a line with non-finite coordinates still stays inside the arrays.
    const size_t k = std::clamp<size_t>(static_cast<size_t>(it - r.cumulative.begin()), 1, n - 1);
    const double segment = r.cumulative[k] - r.cumulative[k - 1];
    const double f = segment > 0.0 ? (s - r.cumulative[k - 1]) / segment : 0.0;
    return {k - 1, k, f};
}

}  // namespace

std::shared_ptr<const RouteData> RouteData::fromLocal(std::vector<Vec3> points,
                                                      std::vector<std::string> names,
                                                      const std::vector<P2>& stationPositions,
                                                      std::vector<FlightLift> lift) {
    auto r = std::make_shared<RouteData>();
    r->geometryId = nextGeometryId();
    r->points = std::move(points);
    r->stationNames = std::move(names);
    if (lift.size() == r->points.size()) r->lift = std::move(lift);

    const size_t n = r->points.size();
    r->cumulative.resize(n);
    if (n > 0) {
        r->minX = r->maxX = r->points[0].x;
        r->minY = r->maxY = r->points[0].y;
        r->cumulative[0] = 0.0;
    }
    for (size_t i = 1; i < n; ++i) {
        const Vec3& a = r->points[i - 1];
        const Vec3& b = r->points[i];
        r->cumulative[i] = r->cumulative[i - 1] + std::hypot(b.x - a.x, b.y - a.y);
        r->minX = std::min(r->minX, b.x);
        r->maxX = std::max(r->maxX, b.x);
        r->minY = std::min(r->minY, b.y);
        r->maxY = std::max(r->maxY, b.y);
    }
    r->length = n > 0 ? r->cumulative.back() : 0.0;

    placeStations(r.get(), stationPositions);
    buildRibbon(r.get());
    return r;
}

Vec3 RouteData::positionAt(double s) const {
    if (points.empty()) return {};
    const Place at = placeOf(*this, s);
    if (at.from == at.to) return points[at.from];
    const Vec3& a = points[at.from];
    const Vec3& b = points[at.to];
    const double f = at.fraction;
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

double RouteData::drawnHeight(size_t i, double exaggeration) const {
    if (!flight()) return points[i].z * exaggeration;
    const FlightLift& l = lift[i];
    return exaggeration * l.ground + std::max(exaggeration * l.rise + l.arc, 0.5 * l.arc);
}

Vec3 RouteData::drawnAt(double s, double exaggeration) const {
    Vec3 p = positionAt(s);
    if (!flight()) {
        p.z *= exaggeration;
        return p;
    }
    const Place at = placeOf(*this, s);
    const double a = drawnHeight(at.from, exaggeration);
    if (at.from == at.to) {
        p.z = a;
        return p;
    }
    const double b = drawnHeight(at.to, exaggeration);
    p.z = a + (b - a) * at.fraction;
    return p;
}

Vec3 RouteData::directionAt(double s) const {
    const Vec3 a = positionAt(std::max(s - 2.0, 0.0));
    const Vec3 b = positionAt(std::min(s + 2.0, length));
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double d = std::hypot(dx, dy);
    if (!(d > 1e-9)) return {0.0, 1.0, 0.0};
    return {dx / d, dy / d, 0.0};
}

double RouteData::smoothedHeading(double s, double w) const {
    Vec3 dir = directionAt(s);
    if (w > 1.0 && length > 0.0) {
        // A Gaussian of standard deviation w / 4 across the window, sampled at 48 offsets.
        double sx = 0.0;
        double sy = 0.0;
        const double sigma = 0.25 * w;
        for (int k = 0; k < 48; ++k) {
            const double o = w * (k / 47.0 - 0.5);
            const double weight = std::exp(-0.5 * (o / sigma) * (o / sigma));
            const Vec3 d = directionAt(std::clamp(s + o, 0.0, length));
            sx += d.x * weight;
            sy += d.y * weight;
        }
        if (std::hypot(sx, sy) >= 1e-9) dir = {sx, sy, 0.0};
    }
    return std::atan2(dir.x, dir.y) * 180.0 / std::numbers::pi;
}

}  // namespace ql3d
