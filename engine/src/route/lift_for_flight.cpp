#include "ql3d/route/lift_for_flight.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

namespace ql3d {

std::shared_ptr<const RouteData> liftForFlight(const RouteData& route, double heightMetres) {
    std::vector<Vec3> points = route.points;
    // The ground stays apart from the arc, so that only the ground is exaggerated when drawn.
    std::vector<FlightLift> lift(points.size());
    for (size_t i = 0; i < points.size(); ++i) lift[i].ground = points[i].z;

    // Leg bounds: the station distances in ascending order, NaN last so that the sort is sound.
    std::vector<double> bounds = route.stationDistances;
    std::sort(bounds.begin(), bounds.end(),
              [](double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); });
    if (bounds.size() < 2) bounds = {0.0, route.length};
    const size_t legs = bounds.size() - 1;
    const double cap = heightMetres > 0.0 ? heightMetres : 0.0;  // also for NaN

    // The leg index only moves forward, like the points.
    size_t leg = 0;
    double za = route.positionAt(bounds[0]).z;
    double zb = route.positionAt(bounds[1]).z;
    for (size_t i = 0; i < points.size(); ++i) {
        const double s = route.cumulative[i];
        while (leg + 1 < legs && !(s <= bounds[leg + 1])) {
            ++leg;
            za = route.positionAt(bounds[leg]).z;
            zb = route.positionAt(bounds[leg + 1]).z;
        }
        const double a = bounds[leg];
        const double b = bounds[leg + 1];
        if (!(b - a > 1e-6)) continue;
        const double t = std::clamp((s - a) / (b - a), 0.0, 1.0);
        const double h = std::min(cap, 0.3 * (b - a));
        const double bump = std::pow(std::max(std::sin(std::numbers::pi * t), 0.0), 0.6);
        const double line = za + t * (zb - za);
        const double arc = line + bump * h;
        points[i].z = std::max(arc, points[i].z + 0.5 * bump * h);
        lift[i].rise = line - lift[i].ground;
        lift[i].arc = bump * h;
    }

    std::vector<P2> stations;
    stations.reserve(route.stationDistances.size());
    for (double d : route.stationDistances) {
        const Vec3 at = route.positionAt(d);
        stations.push_back({at.x, at.y});
    }
    return RouteData::fromLocal(std::move(points), route.stationNames, stations, std::move(lift));
}

}  // namespace ql3d
