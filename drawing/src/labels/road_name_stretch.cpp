#include "labels/road_name_stretch.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "map/map_geometry.hpp"

namespace ql::drawing {

namespace {

constexpr double kPi = std::numbers::pi;
// Directions closer than this (radians) still count as one straight stretch.
constexpr double kBend = 0.15;
// A chord stands for its stretch only while every point of the stretch lies within this many
// s of it: off the raster the depth floor bends a straight road, and a long gentle curve drifts
// from its chord, so the visible part of the chord alone can run beside the road.
constexpr double kHug = 2.0;

// Clips the segment to the rectangle (Liang–Barsky); false when nothing is left.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, double lo, double hiX,
                 double hiY) {
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - lo, hiX - x0, y0 - lo, hiY - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0) {
            if (r > t1) return false;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return false;
            if (r < t1) t1 = r;
        }
    }
    const double ax = x0 + t0 * dx;
    const double ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}

double turn(double a, double b) {
    return std::fabs(std::remainder(a - b, 2.0 * kPi));
}

// The chord directions from a stretch's start that pass within `tolerance` of every point taken
// so far, as angles relative to the stretch's first direction. Each point allows a cone around
// its own direction; the stretch keeps only directions inside all of them.
struct ChordCone {
    double lo = -kPi;
    double hi = kPi;

    bool holds(double angle) const { return angle >= lo && angle <= hi; }

    // Narrows the cone to the directions that pass within `tolerance` of a point `distance`
    // away at `angle`; a point that near the start allows every direction.
    void narrow(double angle, double distance, double tolerance) {
        if (!(distance > tolerance)) return;
        const double half = std::asin(tolerance / distance);
        lo = std::max(lo, angle - half);
        hi = std::min(hi, angle + half);
    }
};

}  // namespace

Candidate longestStretch(const Dataset& data, const CountryRecord& record,
                         const Projector& projector, const View& view, double s, double shift,
                         double textWidth, std::vector<Point>& scratch) {
    Candidate best;
    const RingSpan rings = ringsOf(data, record);
    const double lo = 20.0 * s;
    const double hiX = view.width - 20.0 * s;
    const double hiY = view.height - 20.0 * s;
    const double needed = textWidth + 20.0 * s;
    for (const RingRecord* ring = rings.begin; ring != rings.end; ++ring) {
        if (!(ring->kind & 2u)) continue;
        data.decodeRing(*ring, &scratch);
        bool inStretch = false;
        int steps = 0;
        double startX = 0.0, startY = 0.0, prevX = 0.0, prevY = 0.0;
        double firstDir = 0.0, prevDir = 0.0;
        ChordCone cone;
        for (const Point& p : scratch) {
            double x = 0.0;
            double y = 0.0;
            if (!projector.project(p.lon + shift, p.lat, x, y) || !std::isfinite(x) ||
                !std::isfinite(y)) {
                inStretch = false;
                continue;
            }
            if (!inStretch) {
                inStretch = true;
                steps = 0;
                startX = prevX = x;
                startY = prevY = y;
                continue;
            }
            const double dx = x - prevX;
            const double dy = y - prevY;
            if (std::hypot(dx, dy) < 0.1 * s) continue;
            const double dir = std::atan2(dy, dx);
            // The chord from the stretch's start to this point, relative to its first direction.
            const auto chord = [&] {
                return std::remainder(std::atan2(y - startY, x - startX) - firstDir, 2.0 * kPi);
            };
            if (steps > 0 && (turn(dir, prevDir) > kBend || turn(dir, firstDir) > kBend ||
                              !cone.holds(chord()))) {
                startX = prevX;
                startY = prevY;
                steps = 0;
            }
            if (steps == 0) {
                firstDir = dir;
                cone = ChordCone{};
            }
            cone.narrow(chord(), std::hypot(x - startX, y - startY), kHug * s);
            prevDir = dir;
            ++steps;
            prevX = x;
            prevY = y;

            double x0 = startX, y0 = startY, x1 = x, y1 = y;
            if (!clipSegment(x0, y0, x1, y1, lo, hiX, hiY)) continue;
            const double length = std::hypot(x1 - x0, y1 - y0);
            if (length < needed || length <= best.length) continue;
            double angle = std::atan2(y1 - y0, x1 - x0);
            if (angle > 0.5 * kPi) angle -= kPi;
            if (angle < -0.5 * kPi) angle += kPi;
            best.x = 0.5 * (x0 + x1);
            best.y = 0.5 * (y0 + y1);
            best.angle = angle;
            best.length = length;
        }
    }
    return best;
}

}  // namespace ql::drawing
