#include "ql3d/frame/route_head.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "clamp.hpp"
#include "ql/easing.hpp"
#include "ql3d/route/route_data.hpp"
#include "ql3d/user_params.hpp"

namespace ql3d {

double rampProfile(double x, double r) {
    // NaN counts as the start and as no ramp.
    x = x > 0.0 ? std::min(x, 1.0) : 0.0;
    r = r > 0.0 ? std::min(r, 0.5) : 0.0;
    if (r <= 1e-6) return x;
    const double k = 1.0 / (1.0 - r);
    // The ramp's position t^3 - t^4 / 2 has the speed 3t^2 - 2t^3 (times k), rising from 0 to k.
    if (x < r) {
        const double t = x / r;
        return r * k * (t * t * t - t * t * t * t / 2.0);
    }
    if (x > 1.0 - r) {
        const double t = (1.0 - x) / r;
        return 1.0 - r * k * (t * t * t - t * t * t * t / 2.0);
    }
    return k * (x - r / 2.0);
}

double routeHeadDistance(const UserParams& params, const RouteData* route) {
    if (!route || !(route->length > 0.0)) return 0.0;
    const double length = route->length;
    const auto easing = static_cast<ql::Easing>(std::clamp(params.routeEasing, 0, 31));
    const double e =
        clampHiLo(ql::applyEasing(easing, clampHiLo(params.routeProgress, 0.0, 1.0)), 0.0, 1.0);

    const std::vector<double>& stations = route->stationDistances;
    if (!params.routeStopAtStations || stations.size() < 3) {
        return length * rampProfile(e, params.routeRamp);
    }

    std::vector<double> d(stations.size());
    // A NaN distance would break the sort's ordering; it counts as the start.
    for (size_t i = 0; i < d.size(); ++i) d[i] = stations[i] > 0.0 ? std::min(stations[i], length) : 0.0;
    std::sort(d.begin(), d.end());
    d.front() = 0.0;
    d.back() = length;

    const double goal = length * e;
    const size_t n = d.size();
    size_t j = n - 2;
    for (size_t i = 0; i + 3 <= n; ++i) {
        if (goal <= d[i + 1]) {
            j = i;
            break;
        }
    }
    const double leg = d[j + 1] - d[j];
    if (leg <= 1e-9) return d[j];
    const double f = clampHiLo((goal - d[j]) / leg, 0.0, 1.0);
    return d[j] + leg * rampProfile(f, params.routeRamp);
}

}  // namespace ql3d
