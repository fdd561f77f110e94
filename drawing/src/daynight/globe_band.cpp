#include "daynight/night_bands.hpp"

#include <array>
#include <cmath>
#include <numbers>

#include "daynight/plane_outline.hpp"

namespace ql::drawing {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRad = kPi / 180.0;
constexpr int kCircleSamples = 720;
constexpr int kRimSteps = 128;
// Samples this close to the globe's rim count as hidden, so that rounding noise cannot make
// arcs of a terminator lying on the rim itself.
constexpr double kVisibleEpsilon = 1e-9;

struct Vec {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

double dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec scaled(const Vec& a, double f) {
    return {a.x * f, a.y * f, a.z * f};
}

Vec sum(const Vec& a, const Vec& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

// The ground where the sun stands more than `depth` degrees below the horizon: the cap inside
// the circle parallel to the terminator, closed along the globe's rim.
void globeBand(gfx::Path& path, const Projector& projector, const View& view, double sunLat,
               double sunLon, double depth) {
    const double lc = view.centerLon * kRad;
    const double pc = view.centerLat * kRad;
    const double ls = sunLon * kRad;
    const double ps = sunLat * kRad;
    const double s = std::sin(depth * kRad);
    const double c = std::cos(depth * kRad);
    const Vec S{std::cos(ps) * std::cos(ls), std::cos(ps) * std::sin(ls), std::sin(ps)};
    const Vec C{std::cos(pc) * std::cos(lc), std::cos(pc) * std::sin(lc), std::sin(pc)};
    const Vec E{-std::sin(lc), std::cos(lc), 0.0};
    const Vec N{-std::sin(pc) * std::cos(lc), -std::sin(pc) * std::sin(lc), std::cos(pc)};
    const double R = projector.globeRadius;

    const Vec h = std::fabs(S.z) > 0.9 ? Vec{1.0, 0.0, 0.0} : Vec{0.0, 0.0, 1.0};
    Vec u = sum(h, scaled(S, -dot(S, h)));
    u = scaled(u, 1.0 / std::sqrt(dot(u, u)));
    const Vec v = cross(S, u);

    std::array<Vec, kCircleSamples> points;
    std::array<bool, kCircleSamples> shown;
    bool any = false;
    for (int k = 0; k < kCircleSamples; ++k) {
        const double theta = 2.0 * kPi * k / kCircleSamples;
        points[k] = sum(scaled(S, -s),
                        scaled(sum(scaled(u, std::cos(theta)), scaled(v, std::sin(theta))), c));
        shown[k] = dot(C, points[k]) > kVisibleEpsilon;
        any = any || shown[k];
    }
    PlaneOutline outline(path, projector);
    if (!any) {
        if (!(dot(S, C) < -s)) return;  // no ground that deep in sight
        if (!projector.perspective) {
            path.addCircle(projector.centerX, projector.centerY, R);
            return;
        }
        // The tilted disc is the rim carried through the same placement as every map point.
        for (int k = 0; k < kCircleSamples; ++k) {
            const double a = 2.0 * kPi * k / kCircleSamples;
            outline.add(R * std::cos(a), -R * std::sin(a));
        }
        outline.close();
        return;
    }

    int start = -1;
    for (int k = 0; k < kCircleSamples && start < 0; ++k) {
        if (shown[k] && !shown[(k + kCircleSamples - 1) % kCircleSamples]) start = k;
    }
    if (start < 0) {
        // The whole circle is in sight.
        for (const Vec& P : points) outline.add(R * dot(E, P), -R * dot(N, P));
        outline.close();
        return;
    }
    int collected = 0;
    int last = start;
    for (int n = 0; n < kCircleSamples; ++n) {
        const int k = (start + n) % kCircleSamples;
        if (!shown[k]) break;
        last = k;
        ++collected;
    }
    if (collected < 2) return;
    for (int n = 0; n < collected; ++n) {
        const Vec& P = points[(start + n) % kCircleSamples];
        outline.add(R * dot(E, P), -R * dot(N, P));
    }
    const Vec& first = points[start];
    const Vec& lastPoint = points[last];
    const double aLast = std::atan2(dot(N, lastPoint), dot(E, lastPoint));
    const double aFirst = std::atan2(dot(N, first), dot(E, first));
    double delta = std::remainder(aFirst - aLast, 2.0 * kPi);
    if (delta <= -kPi) delta += 2.0 * kPi;
    const double m = aLast + 0.5 * delta;
    const Vec rim = sum(scaled(E, std::cos(m)), scaled(N, std::sin(m)));
    if (dot(S, rim) > -s) delta = delta > 0.0 ? delta - 2.0 * kPi : delta + 2.0 * kPi;
    for (int k = 1; k <= kRimSteps; ++k) {
        const double a = aLast + delta * k / kRimSteps;
        outline.add(R * std::cos(a), -R * std::sin(a));
    }
    outline.close();
}

}  // namespace ql::drawing
