#include "route/route_from_path.hpp"

#include "ql3d/package3d.hpp"
#include "ql3d/road_ribbon.hpp"
#include "ql3d/route/remove_spurs.hpp"
#include "ql3d/route/simplify_line.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace ql3d {

namespace {

constexpr double kSpurLegMetres = 30.0;
constexpr double kSpurAngleDegrees = 120.0;
constexpr double kSimplifyMetres = 2.0;
constexpr double kSpacingMetres = 4.0;
constexpr std::uint64_t kMaxPoints = 200000;
constexpr double kRoadSearchMetres = 3.0;

std::shared_ptr<const RouteData> fail(std::string* message, const char* text) {
    if (message != nullptr) *message = text;
    return nullptr;
}

P2 toLocal(const LocalFrame& frame, const ql::Point& p) {
    return {(p.lon - frame.lon0) * frame.metresPerDegreeLon,
            (p.lat - frame.lat0) * frame.metresPerDegreeLat};
}

double groundHeight(const Terrain& terrain, const Vec3& p) {
    return terrain.flat ? terrain.minHeight : terrain.heightOnMesh(p.x, p.y);
}

// Each point takes the height of a drawn road line running along the route there (a bridge
// deck above the ground), else the ground height. Road lines carry height samples only at their
// own points, up to a terrain cell apart, so a 3 m search misses the stretches between them:
// where the route finds a road again within that reach, its points take the heights in between
// from the two hits, as the road's ribbon runs straight from sample to sample.
void layOnGround(const Scene3D& scene, std::vector<Vec3>* points) {
    const Terrain& terrain = scene.package->terrain;
    std::vector<Vec3>& p = *points;
    const size_t n = p.size();
    const double reach = terrain.flat
                             ? 0.0
                             : std::max(std::fabs(terrain.cellX), std::fabs(terrain.cellY)) +
                                   2.0 * kRoadSearchMetres;
    double along = 0.0;
    double lastHitAlong = 0.0;
    size_t lastHit = n;  // none yet
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) along += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
        const Vec3& ahead = p[std::min(i + 1, n - 1)];
        const Vec3& behind = p[i > 0 ? i - 1 : 0];
        double z = 0.0;
        if (!scene.roadHeights.query(p[i].x, p[i].y, ahead.x - behind.x, ahead.y - behind.y,
                                     kRoadSearchMetres, z)) {
            p[i].z = groundHeight(terrain, p[i]);
            continue;
        }
        p[i].z = z;
        const double gap = along - lastHitAlong;
        if (lastHit < n && i > lastHit + 1 && gap > 0.0 && gap <= reach) {
            const double z0 = p[lastHit].z;
            double s = 0.0;
            for (size_t k = lastHit + 1; k < i; ++k) {
                s += std::hypot(p[k].x - p[k - 1].x, p[k].y - p[k - 1].y);
                p[k].z = z0 + (z - z0) * s / gap;
            }
        }
        lastHit = i;
        lastHitAlong = along;
    }
}

}  // namespace

std::shared_ptr<const RouteData> routeFromPath(const Scene3D& scene,
                                               const std::vector<ql::Point>& path,
                                               std::vector<std::string> names, std::string* message,
                                               const std::vector<ql::Point>& stations) {
    const LocalFrame& frame = scene.package->frame;

    std::vector<P2> line;
    line.reserve(path.size());
    for (const ql::Point& p : path) {
        const P2 local = toLocal(frame, p);
        if (line.empty() || !(local == line.back())) line.push_back(local);
    }
    if (line.size() < 2) return fail(message, "Route hat keine Laenge");

    removeSpurs(&line, kSpurLegMetres, kSpurAngleDegrees);
    simplifyLine(&line, kSimplifyMetres);
    // Counted before anything is allocated.
    std::vector<Vec3> points;
    if (!densifyLine(line, kSpacingMetres, points, kMaxPoints)) {
        return fail(message, "Route zu lang fuer die 3D-Ansicht (mehr als 800 km)");
    }
    layOnGround(scene, &points);

    std::vector<P2> localStations;
    localStations.reserve(stations.size());
    for (const ql::Point& s : stations) localStations.push_back(toLocal(frame, s));
    return RouteData::fromLocal(std::move(points), std::move(names), localStations);
}

}  // namespace ql3d
