/*
 * Builds a route either from typed station text or from an imported route file, and both paths end
 * in routeFromPath on the scene's package. buildRoute resolves the stations against the places
 * layer, then asks a road router over the roads layer for a path whose stations snap within
 * kSnapMetres. Every failure returns null and writes the message only when a pointer is given.
 */
#include "ql3d/route/route_builder.hpp"

#include "ql/imported_route.hpp"
#include "ql/road_router.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/route/station_text.hpp"
#include "route/route_from_path.hpp"

#include <exception>
#include <utility>

namespace ql3d {

namespace {

// Stations farther than this from any road do not snap.
constexpr double kSnapMetres = 150.0;

// Index of the places and the roads layer of a regional map.
constexpr size_t kRoads = 0;
constexpr size_t kPlaces = 4;

// Returns null so that each caller can report and leave in one statement.
std::shared_ptr<const RouteData> fail(std::string* message, std::string text) {
    if (message != nullptr) *message = std::move(text);
    return nullptr;
}

}  // namespace

std::shared_ptr<const RouteData> buildRoute(const Scene3D& scene, const std::string& stations,
                                            std::string* message) {
    if (!scene.package) return fail(message, "Kein Paket geladen");
    const Package3D& package = *scene.package;

    StationList list;
    // parseStationText has already written the message, so no second one is set here.
    if (!parseStationText(stations, package.layers[kPlaces], &list, message)) return nullptr;

    ql::RoadRouteResult result;
    try {
        // The router is built inside the try, so exceptions from its construction also become
        // messages.
        const ql::RoadRouter router(package.layers[kRoads]);
        result = router.route(list.positions, kSnapMetres);
    } catch (const std::exception& e) {
        return fail(message, std::string("Route nicht berechenbar: ") + e.what());
    }
    // The router's own error text is preferred, with the fixed text used when it is empty.
    if (!result.ok || result.points.size() < 2) {
        return fail(message, result.error.empty()
                                 ? "Keine Strassenverbindung zwischen den Stationen"
                                 : result.error);
    }
    // The parsed positions are passed on so each inner station lands at the nearest route point.
    return routeFromPath(scene, result.points, std::move(list.names), message, list.positions);
}

std::shared_ptr<const RouteData> loadImportedRoute(const Scene3D& scene,
                                                   const std::string& routeFile,
                                                   std::string* message) {
    if (!scene.package) return fail(message, "Kein Paket geladen");
    ql::ImportedRoute route;
    std::string error;
    if (!route.load(routeFile, &error)) return fail(message, "Route nicht ladbar: " + error);
    return routeFromPath(scene, route.path, std::move(route.stationNames), message, route.stations);
}

}  // namespace ql3d
