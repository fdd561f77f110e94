#include "ql/day_night.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "daynight/terminator_longitudes.hpp"
#include "map/detail_metrics.hpp"
#include "ql/sun.hpp"

namespace ql {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRad = kPi / 180.0;
constexpr int kCircleSamples = 720;
constexpr int kRimSteps = 128;
// Samples this close to the globe's rim count as hidden, so that rounding noise cannot make
// arcs of a terminator lying on the rim itself.
constexpr double kVisibleEpsilon = 1e-9;
constexpr int kMaxBands = 12;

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

void flatBand(gfx::Path& path, const Projector& projector, const std::vector<double>& lons,
              double phi, double sunLon) {
    if (lons.empty()) return;
    double d = phi;
    if (std::fabs(d) < 0.05) d = d < 0.0 ? -0.05 : 0.05;
    const double tanD = std::tan(d * kRad);
    for (std::size_t k = 0; k < lons.size(); ++k) {
        const double lat = std::atan(-std::cos((lons[k] - sunLon) * kRad) / tanD) / kRad;
        double x = 0.0;
        double y = 0.0;
        projector.projectClamped(lons[k], lat, x, y);
        if (k == 0) {
            path.moveTo(x, y);
        } else {
            path.lineTo(x, y);
        }
    }
    const double pole = d > 0.0 ? -90.0 : 90.0;
    for (std::size_t k = lons.size(); k-- > 0;) {
        double x = 0.0;
        double y = 0.0;
        projector.projectClamped(lons[k], pole, x, y);
        path.lineTo(x, y);
    }
    path.close();
}

// The point of the globe's flat plane offsets (a, b) placed in the raster with the view's
// rotation and tilt.
gfx::Point placed(const Projector& projector, double a, double b) {
    gfx::Point p;
    projector.place(a, b, p.x, p.y);
    return p;
}

void globeBand(gfx::Path& path, const Projector& projector, const View& view, double phi,
               double sunLon) {
    const double lc = view.centerLon * kRad;
    const double pc = view.centerLat * kRad;
    const double ls = sunLon * kRad;
    const double ps = phi * kRad;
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
        points[k] = sum(scaled(u, std::cos(theta)), scaled(v, std::sin(theta)));
        shown[k] = dot(C, points[k]) > kVisibleEpsilon;
        any = any || shown[k];
    }
    if (!any) {
        if (!(dot(S, C) < 0.0)) return;  // all day
        if (!projector.perspective) {
            path.addCircle(projector.centerX, projector.centerY, R);
            return;
        }
        // The tilted disc is the rim carried through the same placement as every map point.
        for (int k = 0; k < kCircleSamples; ++k) {
            const double a = 2.0 * kPi * k / kCircleSamples;
            const gfx::Point p = placed(projector, R * std::cos(a), -R * std::sin(a));
            if (k == 0) {
                path.moveTo(p.x, p.y);
            } else {
                path.lineTo(p.x, p.y);
            }
        }
        path.close();
        return;
    }

    int start = -1;
    for (int k = 0; k < kCircleSamples && start < 0; ++k) {
        if (shown[k] && !shown[(k + kCircleSamples - 1) % kCircleSamples]) start = k;
    }
    if (start < 0) return;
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
        const gfx::Point p = placed(projector, R * dot(E, P), -R * dot(N, P));
        if (n == 0) {
            path.moveTo(p.x, p.y);
        } else {
            path.lineTo(p.x, p.y);
        }
    }
    const Vec& first = points[start];
    const Vec& lastPoint = points[last];
    const double aLast = std::atan2(dot(N, lastPoint), dot(E, lastPoint));
    const double aFirst = std::atan2(dot(N, first), dot(E, first));
    double delta = std::remainder(aFirst - aLast, 2.0 * kPi);
    if (delta <= -kPi) delta += 2.0 * kPi;
    const double m = aLast + 0.5 * delta;
    const Vec rim = sum(scaled(E, std::cos(m)), scaled(N, std::sin(m)));
    if (dot(S, rim) > 0.0) delta = delta > 0.0 ? delta - 2.0 * kPi : delta + 2.0 * kPi;
    for (int k = 1; k <= kRimSteps; ++k) {
        const double a = aLast + delta * k / kRimSteps;
        const gfx::Point p = placed(projector, R * std::cos(a), -R * std::sin(a));
        path.lineTo(p.x, p.y);
    }
    path.close();
}

// The fill of each band. Bands laid over one another compose as 1 - (1 - a1)(1 - a2)..., so an
// equal share of the alpha each would leave the deep night lighter than asked. Instead the stack
// of the first k of n bands reaches 1 - (1 - total)^(k/n): the deep night, under all of them,
// gets the full alpha and the twilight a ramp. Each band's alpha is rounded to the canvas's
// byte and the next band makes up for that rounding. Several bands can only end fully opaque
// with one opaque band, which would leave no ramp, so their stack stops half a byte short of 1.
std::array<gfx::Rgba32, kMaxBands> bandFills(const Rgba& color, double total, int bands) {
    std::array<gfx::Rgba32, kMaxBands> fills{};
    const double reach = bands > 1 ? std::min(total, 1.0 - 0.5 / 255.0) : total;
    double stack = 0.0;
    for (int k = 1; k <= bands; ++k) {
        const double target =
            k == bands ? reach : 1.0 - std::pow(1.0 - reach, static_cast<double>(k) / bands);
        const gfx::Rgba32 fill = toRgba32(color, (target - stack) / (1.0 - stack));
        fills[static_cast<std::size_t>(k - 1)] = fill;
        stack += fill.a() / 255.0 * (1.0 - stack);
    }
    return fills;
}

}  // namespace

void drawDayNight(gfx::Context& context, const Projector& projector, const View& view,
                  const MapStyle& style) {
    if (!style.dayNight || !(style.nightOpacity > 0.0)) return;
    const Point sun = subsolarPoint(style.year, style.month, style.day, style.hour);
    if (!std::isfinite(sun.lon) || !std::isfinite(sun.lat)) return;

    // A NaN width counts as no twilight.
    const double t = style.twilight > 0.0 ? style.twilight : 0.0;
    const int bands = t > 0.5 ? kMaxBands : 1;
    Rgba color = style.nightColor;
    color.a = 1.0;
    const std::array<gfx::Rgba32, kMaxBands> fills = bandFills(
        color,
        std::min(style.nightOpacity, 1.0) * drawing::clampNaNLow(style.nightColor.a, 0.0, 1.0),
        bands);
    const double sigma = sun.lat < 0.0 ? -1.0 : 1.0;
    const bool globe = drawing::isGlobe(view);
    const std::vector<double> lons =
        globe ? std::vector<double>() : drawing::terminatorLongitudes(projector, view);

    gfx::Path path;
    for (int i = 0; i < bands; ++i) {
        const double f = bands == kMaxBands ? i / (kMaxBands - 1.0) : 1.0;
        // The last band is the terminator itself, also for an endless twilight.
        const double offset = i == bands - 1 ? 0.0 : t * (1.0 - f) * sigma;
        const double phi = std::clamp(sun.lat + offset, -89.0, 89.0);
        path.clear();
        if (globe) {
            globeBand(path, projector, view, phi, sun.lon);
        } else {
            flatBand(path, projector, lons, phi, sun.lon);
        }
        if (!path.empty()) context.fillPath(path, fills[static_cast<std::size_t>(i)]);
    }
}

}  // namespace ql
