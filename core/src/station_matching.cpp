#include "station_matching.hpp"

#include "ql/haversine.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace ql {

namespace {

constexpr double kToleranceMetres = 5.0;

// Matches one station on the segments from `*u` on (segment index plus fraction) and moves
// `*u` to the match.
bool matchForward(const std::vector<Point>& path, const Point& station, double* u) {
    const size_t segments = path.size() - 1;
    const double kx = std::max(std::cos(station.lat * std::numbers::pi / 180.0), 0.00000001);
    size_t s = static_cast<size_t>(std::floor(*u));
    // A match at the very end of the last segment leaves u at the segment count; the next
    // station may still match there.
    if (s >= segments) s = segments - 1;
    double tmin = std::clamp(*u - static_cast<double>(s), 0.0, 1.0);
    for (; s < segments; ++s, tmin = 0.0) {
        const Point& a = path[s];
        const Point& b = path[s + 1];
        const double dx = std::remainder(b.lon - a.lon, 360.0);
        const double dy = b.lat - a.lat;
        const double length = (kx * dx) * (kx * dx) + dy * dy;
        double t = tmin;
        if (length != 0.0) {
            const double along = kx * std::remainder(station.lon - a.lon, 360.0) * kx * dx +
                                 (station.lat - a.lat) * dy;
            t = std::clamp(along / length, tmin, 1.0);
        }
        const Point foot{std::remainder(a.lon + dx * t, 360.0), a.lat + dy * t};
        if (haversineMetres(foot, station) <= kToleranceMetres) {
            *u = static_cast<double>(s) + t;
            return true;
        }
    }
    return false;
}

}  // namespace

bool stationsFollowRoute(const std::vector<Point>& path, const std::vector<Point>& stations) {
    if (path.size() < 2 || stations.size() < 2) return false;
    if (haversineMetres(stations.front(), path.front()) > kToleranceMetres ||
        haversineMetres(stations.back(), path.back()) > kToleranceMetres) {
        return false;
    }
    double u = 0.0;
    for (size_t i = 1; i + 1 < stations.size(); ++i) {
        if (!matchForward(path, stations[i], &u)) return false;
    }
    return true;
}

}  // namespace ql
