#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "ql3d/route/route_data.hpp"
#include "ql3d/terrain.hpp"
#include "route_stream.hpp"

namespace ql3d {

namespace {

// A point this far above or below the ground lies on a deck: what is level across it is the
// deck, not the slope underneath.
constexpr double kDeckMetres = 1.0;
// Central differences this far either side give the ground's slope at a point.
constexpr double kSlopeStep = 2.0;
// Samples on each ring around a point where the ground is compared with its slope.
constexpr int kRingSamples = 12;
// Steeper than this (as a fraction) is taken as this: cliffs in the data, not ground to follow.
constexpr double kMostSlope = 10.0;

bool finite(double v) {
    return std::isfinite(v);
}

double clampSlope(double v) {
    return finite(v) ? std::clamp(v, -kMostSlope, kMostSlope) : 0.0;
}

// The route's own rise per metre at point i, along its line.
double riseAlong(const RouteData& route, std::size_t i) {
    const std::size_t n = route.points.size();
    const std::size_t a = i > 0 ? i - 1 : i, b = std::min(i + 1, n - 1);
    const double run = route.cumulative[b] - route.cumulative[a];
    if (!(run > 1e-6)) return 0.0;
    return clampSlope((route.points[b].z - route.points[a].z) / run);
}

RouteGround groundAt(const RouteData& route, const Terrain& terrain, std::size_t i) {
    const Vec3& p = route.points[i];
    RouteGround g;
    if (!finite(p.x) || !finite(p.y) || !finite(p.z)) return g;
    const double h = terrain.heightOnMesh(p.x, p.y);
    if (!finite(h)) return g;
    if (std::fabs(p.z - h) > kDeckMetres) {
        // On a deck the line's own rise is the slope along it; across, the deck is level.
        const std::size_t n = route.points.size();
        const Vec3& a = route.points[i > 0 ? i - 1 : i];
        const Vec3& b = route.points[std::min(i + 1, n - 1)];
        const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
        if (l > 1e-6) {
            const double s = riseAlong(route, i);
            g.slopeX = static_cast<float>(s * dx / l);
            g.slopeY = static_cast<float>(s * dy / l);
        }
        return g;
    }
    const auto height = [&](double x, double y) { return double(terrain.heightOnMesh(x, y)); };
    const double sx = clampSlope((height(p.x + kSlopeStep, p.y) - height(p.x - kSlopeStep, p.y)) /
                                 (2.0 * kSlopeStep));
    const double sy = clampSlope((height(p.x, p.y + kSlopeStep) - height(p.x, p.y - kSlopeStep)) /
                                 (2.0 * kSlopeStep));
    // Clearance: the most the ground stands above the slope's plane, ring by ring outwards.
    double over = 0.0;
    for (std::size_t ring = 0; ring < kClearanceRings.size(); ++ring) {
        const double r = kClearanceRings[ring];
        for (int k = 0; k < kRingSamples; ++k) {
            const double a = 2.0 * std::numbers::pi * k / kRingSamples;
            const double dx = r * std::cos(a), dy = r * std::sin(a);
            const double q = height(p.x + dx, p.y + dy);
            if (!finite(q)) continue;
            over = std::max(over, std::min(q - h - sx * dx - sy * dy, kMostSlope * r));
        }
        g.clearance[ring] = static_cast<float>(over);
    }
    g.slopeX = static_cast<float>(sx);
    g.slopeY = static_cast<float>(sy);
    return g;
}

}  // namespace

std::vector<RouteGround> routeGround(const RouteData& route, const Terrain* terrain) {
    std::vector<RouteGround> out(route.points.size());
    const bool ground = terrain && !terrain->flat && !route.flight() &&
                        route.cumulative.size() == route.points.size();
    if (!ground) return out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = groundAt(route, *terrain, i);
    return out;
}

}  // namespace ql3d
