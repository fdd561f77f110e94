/*
 * Finds the point that lies a given fraction of the way along a routed line, measured by
 * great-circle length. It rejects unusable input, then sums the segment lengths. It walks the
 * segments again until the remaining distance falls inside one, and interpolates linearly there.
 * The longitude difference is taken the short way, so a segment crossing the antimeridian is not
 * walked round the globe.
 */
#include "ql/road_router.hpp"

#include "ql/haversine.hpp"
#include "road_coordinates.hpp"

#include <algorithm>
#include <cmath>

namespace ql {

bool roadRoutePosition(const RoadRouteResult& result, double fraction, Point* out) {
    const std::vector<Point>& points = result.points;
    if (out == nullptr || !result.ok || !std::isfinite(fraction) || points.empty()) return false;
    if (!std::all_of(points.begin(), points.end(), isRoadCoordinate)) return false;
    if (points.size() == 1) {
        *out = points.front();
        return true;
    }

    // Measured from the points themselves, so the walk below always ends inside the route.
    double total = 0.0;
    for (size_t i = 1; i < points.size(); ++i) total += haversineMetres(points[i - 1], points[i]);
    if (fraction <= 0.0 || total == 0.0) {
        *out = points.front();
        return true;
    }
    if (fraction >= 1.0) {
        *out = points.back();
        return true;
    }

    double remaining = total * fraction;
    for (size_t i = 1; i < points.size(); ++i) {
        const Point& a = points[i - 1];
        const Point& b = points[i];
        const double d = haversineMetres(a, b);
        // Zero-length segments are skipped, so s never divides by zero. Example: segments of 100 m
        // and 200 m with fraction 0.5 give remaining 150; the first leaves 50, so s = 50 / 200 =
        // 0.25 on the second.
        if (remaining <= d && d > 0.0) {
            const double s = remaining / d;
            double lon = std::remainder(a.lon + std::remainder(b.lon - a.lon, 360.0) * s, 360.0);
            // std::remainder can return +180 exactly; folding it to -180 gives the antimeridian
            // one longitude.
            if (lon == 180.0) lon = -180.0;
            *out = {lon, a.lat + (b.lat - a.lat) * s};
            return true;
        }
        remaining -= d;
    }
    *out = points.back();
    return true;
}

}  // namespace ql
