#include "daynight/terminator_longitudes.hpp"

#include "gfx/geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace ql::drawing {

namespace {

constexpr int kEvenSteps = 512;
constexpr double kMarginDegrees = 5.0;
// The widest longitude range a band samples: ten thousand turns of the earth.
constexpr double kWidestLonRange = 3.6e6;
// The raster's border runs back through the projection in at most this many pieces per edge.
constexpr int kBorderPieces = 256;
// How close to a tilted view's horizon, in pixels, the ground is followed: beyond, the whole
// earth is thinner than a pixel.
constexpr double kHorizonPixels = 0.25;
constexpr int kHorizonHalvings = 64;
// Bounds the work for any view; the growing step needs fewer even at ten thousand turns.
constexpr std::size_t kMaxSamples = 16384;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Longitudes the raster shows without its tilt, widened by the margin: the corners' offsets
// from the anchor turned back into the unrotated map plane, so that a moved anchor (offsets)
// and a rotation are both covered.
void untiltedRange(const Projector& projector, const View& view, double& lo, double& hi) {
    Projector flat = projector;
    flat.perspective = false;
    const double width = std::max(view.width, 0);
    const double height = std::max(view.height, 0);
    double aMin = 0.0;
    double aMax = 0.0;
    bool first = true;
    for (const double x : {0.0, width}) {
        for (const double y : {0.0, height}) {
            double a = std::numeric_limits<double>::quiet_NaN();
            double b = 0.0;
            flat.unplace(x, y, a, b);
            aMin = first ? a : std::min(aMin, a);
            aMax = first ? a : std::max(aMax, a);
            first = false;
        }
    }
    // A raster without width shows no longitude; dividing would be 0/0 at zoom 0.
    const double ppd = projector.pixelsPerDegree;
    lo = view.centerLon + (aMin == 0.0 ? 0.0 : aMin / ppd) - kMarginDegrees;
    hi = view.centerLon + (aMax == 0.0 ? 0.0 : aMax / ppd) + kMarginDegrees;
    // Beyond this the whole earth is far below a pixel wide; a finite range keeps the samples
    // finite. It stays centred on what the raster shows.
    if (!(hi - lo <= kWidestLonRange)) {
        double middle = 0.5 * lo + 0.5 * hi;
        if (!std::isfinite(middle)) middle = std::isfinite(view.centerLon) ? view.centerLon : 0.0;
        lo = middle - 0.5 * kWidestLonRange;
        hi = middle + 0.5 * kWidestLonRange;
    }
}

std::vector<double> evenLongitudes(double lo, double hi) {
    std::vector<double> lons(kEvenSteps + 1);
    const double step = (hi - lo) / kEvenSteps;
    for (int k = 0; k <= kEvenSteps; ++k) lons[static_cast<std::size_t>(k)] = lo + k * step;
    return lons;
}

// The extent along the map plane's longitude axis (x) of the pieces of ground added, each cut
// to the latitudes of the earth (yLo..yHi).
struct GroundExtent {
    double yLo = 0.0;
    double yHi = 0.0;
    double xMin = kInf;
    double xMax = -kInf;

    void add(const gfx::Point& p, const gfx::Point& q) {
        double t0 = 0.0;
        double t1 = 1.0;
        const double dy = q.y - p.y;
        if (dy == 0.0) {
            if (!(p.y >= yLo && p.y <= yHi)) return;
        } else {
            double ta = (yLo - p.y) / dy;
            double tb = (yHi - p.y) / dy;
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            if (!(t0 <= t1)) return;
        }
        for (const double t : {t0, t1}) {
            const double x = p.x + t * (q.x - p.x);
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
        }
    }
};

// Between a border pixel showing ground (gx, gy) and one that shows none (sx, sy), the ground
// point nearest to the horizon, to within kHorizonPixels.
gfx::Point lastGround(const Projector& projector, double gx, double gy, gfx::Point ground,
                      double sx, double sy) {
    for (int n = 0; n < kHorizonHalvings && std::hypot(sx - gx, sy - gy) > kHorizonPixels; ++n) {
        const double mx = 0.5 * gx + 0.5 * sx;
        const double my = 0.5 * gy + 0.5 * sy;
        gfx::Point m;
        if (projector.unplace(mx, my, m.x, m.y)) {
            gx = mx;
            gy = my;
            ground = m;
        } else {
            sx = mx;
            sy = my;
        }
    }
    return ground;
}

// The plane's longitude extent of the earth a tilted raster shows. The projection maps straight
// lines of the plane to straight lines (but for a bend at the depth floor, which the short
// border pieces follow), so the ground inside the raster is bounded by its border run back
// through the projection and, where the horizon crosses the raster, by the ground just short of
// the horizon.
GroundExtent tiltedGround(const Projector& projector, const View& view) {
    GroundExtent extent;
    double a = 0.0;
    double north = 0.0;
    double south = 0.0;
    projector.planeOffset(view.centerLon, 90.0, a, north);
    projector.planeOffset(view.centerLon, -90.0, a, south);
    extent.yLo = std::min(north, south);
    extent.yHi = std::max(north, south);

    const double width = std::max(view.width, 0);
    const double height = std::max(view.height, 0);
    const std::array<std::array<double, 2>, 5> corners = {
        {{0.0, 0.0}, {width, 0.0}, {width, height}, {0.0, height}, {0.0, 0.0}}};
    std::array<gfx::Point, 8> horizon;
    std::size_t horizonCount = 0;
    for (std::size_t e = 0; e < 4; ++e) {
        const double x0 = corners[e][0];
        const double y0 = corners[e][1];
        const double dx = corners[e + 1][0] - x0;
        const double dy = corners[e + 1][1] - y0;
        const int pieces = static_cast<int>(
            std::clamp(std::ceil(std::hypot(dx, dy)), 1.0, static_cast<double>(kBorderPieces)));
        double px = x0;
        double py = y0;
        gfx::Point p;
        bool pGround = projector.unplace(px, py, p.x, p.y);
        for (int k = 1; k <= pieces; ++k) {
            const double qx = x0 + dx * k / pieces;
            const double qy = y0 + dy * k / pieces;
            gfx::Point q;
            const bool qGround = projector.unplace(qx, qy, q.x, q.y);
            if (pGround && qGround) {
                extent.add(p, q);
            } else if (pGround || qGround) {
                const gfx::Point edge = pGround ? lastGround(projector, px, py, p, qx, qy)
                                                : lastGround(projector, qx, qy, q, px, py);
                extent.add(pGround ? p : q, edge);
                if (horizonCount < horizon.size()) horizon[horizonCount++] = edge;
            }
            px = qx;
            py = qy;
            p = q;
            pGround = qGround;
        }
    }
    // The stretch along the horizon: the ground below the horizon is convex on the screen.
    for (std::size_t i = 0; i < horizonCount; ++i) {
        for (std::size_t j = i + 1; j < horizonCount; ++j) extent.add(horizon[i], horizon[j]);
    }
    return extent;
}

// Appends the samples from `from` (excluded) to `to` (included): steps of `step` up to `reach`
// degrees from the anchor, growing with the distance beyond, as the perspective shrinks the
// ground there. At most `budget` samples before `to`.
void march(std::vector<double>& lons, double from, double to, double anchor, double step,
           double reach, std::size_t budget) {
    if (to == from) return;
    const double direction = to > from ? 1.0 : -1.0;
    double lon = from;
    for (std::size_t n = 0; n < budget; ++n) {
        const double next = lon + direction * step * std::max(1.0, std::fabs(lon - anchor) / reach);
        if (!(direction * (to - next) > 0.0) || next == lon) break;
        lons.push_back(next);
        lon = next;
    }
    lons.push_back(to);
}

}  // namespace

std::vector<double> terminatorLongitudes(const Projector& projector, const View& view) {
    double lo = 0.0;
    double hi = 0.0;
    untiltedRange(projector, view, lo, hi);
    if (!projector.perspective) return evenLongitudes(lo, hi);

    const GroundExtent ground = tiltedGround(projector, view);
    if (!(ground.xMin <= ground.xMax)) return {};
    const double anchor = view.centerLon;
    const double ppd = projector.pixelsPerDegree;
    const double groundLo =
        std::max(anchor + ground.xMin / ppd - kMarginDegrees, anchor - 0.5 * kWidestLonRange);
    const double groundHi =
        std::min(anchor + ground.xMax / ppd + kMarginDegrees, anchor + 0.5 * kWidestLonRange);
    // As fine as the untilted view near the anchor.
    const double step = (hi - lo) / kEvenSteps;
    const double reach = std::max(anchor - lo, hi - anchor);
    if (!std::isfinite(groundLo) || !std::isfinite(groundHi) || !(groundLo <= groundHi) ||
        !(step > 0.0) || !(reach > 0.0) || !std::isfinite(reach)) {
        return evenLongitudes(lo, hi);
    }

    const double start = std::clamp(anchor, groundLo, groundHi);
    std::vector<double> west;
    march(west, start, groundLo, anchor, step, reach, kMaxSamples / 2);
    std::vector<double> lons(west.rbegin(), west.rend());
    lons.push_back(start);
    march(lons, start, groundHi, anchor, step, reach, kMaxSamples / 2);
    return lons;
}

}  // namespace ql::drawing
