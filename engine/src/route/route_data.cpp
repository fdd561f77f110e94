#include "ql3d/route/route_data.hpp"

#include "ql3d/scene3d.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <utility>

namespace ql3d {

namespace {

struct Dir2 {
    double x = 0.0;
    double y = 0.0;
};

// Unit direction from a to b in the plane; zero for a segment without length.
Dir2 unitDirection(const Vec3& a, const Vec3& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double d = std::hypot(dx, dy);
    if (!(d > 1e-300)) return {};
    return {dx / d, dy / d};
}

// The left-hand miter vector at point i: unit length on straight stretches, longer at corners
// so that the widened line keeps its width, at most 2.5 times where the line turns back.
Dir2 miterAt(const std::vector<Vec3>& p, size_t i) {
    const size_t n = p.size();
    const Dir2 a = i == 0 ? unitDirection(p[0], p[1]) : unitDirection(p[i - 1], p[i]);
    const Dir2 b = i + 1 == n ? unitDirection(p[n - 2], p[n - 1]) : unitDirection(p[i], p[i + 1]);
    Dir2 m{-(a.y + b.y), a.x + b.x};
    const double len = std::hypot(m.x, m.y);
    if (len < 1e-6) {
        m = {-b.y, b.x};
    } else {
        m = {m.x / len, m.y / len};
    }
    const double k = std::max(m.x * -b.y + m.y * b.x, 0.4);
    return {m.x / k, m.y / k};
}

void buildRibbon(RouteData* r) {
    const size_t n = r->points.size();
    if (n < 2) return;
    r->ribbon.reserve(2 * n);
    r->indices.reserve(6 * (n - 1));
    for (size_t i = 0; i < n; ++i) {
        const Vec3& p = r->points[i];
        const Dir2 m = miterAt(r->points, i);
        Vertex v;
        v.px = static_cast<float>(p.x);
        v.py = static_cast<float>(p.y);
        v.pz = static_cast<float>(p.z);
        v.nx = static_cast<float>(m.x);
        v.ny = static_cast<float>(m.y);
        v.nz = 0.0f;
        v.v = static_cast<float>(r->cumulative[i]);
        v.u = -1.0f;
        r->ribbon.push_back(v);
        v.u = 1.0f;
        r->ribbon.push_back(v);
    }
    for (size_t k = 0; k + 1 < n; ++k) {
        const auto b = static_cast<std::uint32_t>(2 * k);
        r->indices.insert(r->indices.end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
    }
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

}  // namespace

std::shared_ptr<const RouteData> RouteData::fromLocal(std::vector<Vec3> points,
                                                      std::vector<std::string> names,
                                                      const std::vector<P2>& stationPositions) {
    auto r = std::make_shared<RouteData>();
    r->geometryId = nextGeometryId();
    r->points = std::move(points);
    r->stationNames = std::move(names);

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
    // Also the answer for a NaN distance.
    if (!(s > 0.0) || points.size() == 1) return points.front();
    if (s >= length) return points.back();
    const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), s);
    // Clamped so that a line with non-finite coordinates still stays inside the arrays.
    const size_t k =
        std::clamp<size_t>(static_cast<size_t>(it - cumulative.begin()), 1, points.size() - 1);
    const double segment = cumulative[k] - cumulative[k - 1];
    const double f = segment > 0.0 ? (s - cumulative[k - 1]) / segment : 0.0;
    const Vec3& a = points[k - 1];
    const Vec3& b = points[k];
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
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
