/*
 * Loads the chosen package into a scene, builds the route over it, and keeps both, with their
 * status texts, on the instance. reloadPackage picks the path from mapSource and takes the scene
 * from sharedScene. It writes the package status under stateMutex, stores the scene and then calls
 * rebuildRoute, which reads the stored scene back, so the route is built over the scene just
 * stored. Scene and route are atomic shared pointers, so readers hold whole snapshots while new
 * ones are stored, and a failed load stores null. updateVisibility feeds the values of refreshing
 * rows into the visibility rules and hides or shows each host parameter.
 */
#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include "ql/bounded_text.hpp"
#include "plugin/quorlam3d_plugin.hpp"
#include "plugin/resources_dir.hpp"
#include "plugin/ui_text.hpp"
#include "ql/log.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/params/table.hpp"
#include "ql3d/params/visibility.hpp"
#include "ql3d/route/lift_for_flight.hpp"
#include "ql3d/route/route_builder.hpp"
#include "exception_text.hpp"
#include "instance/scene_cache.hpp"
#include "whole_number.hpp"

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
    // Milliseconds as a double since start; it is logged as the total time beside the scene's own
    // buildMs.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

std::string failureText(const char* heading, const std::string& message) {
    return uiText(heading) + "\n" + uiText("Technische Details:") + "\n" + message;
}

bool hasStations(const std::string& stations) {
    // True when anything but tabs, spaces, commas or semicolons remains: " ,; " is no station
    // list, but "A" is.
    return stations.find_first_not_of("\t ,;") != std::string::npos;
}

}  // namespace

void Quorlam3DPlugin::reloadPackage(bool fromDisk) {
    const auto start = std::chrono::steady_clock::now();
    // mapSource is read at time 0, whatever the current time: 0 means the bundled example, and any
    // other value means the chosen mapFile.
    ParamSource atStart(this, 0.0);
    const int mapSource = roundToInt(atStart.number("mapSource"));
    std::string path;
    if (mapSource != 0) {
        path = text("mapFile");
    } else {
        const std::string resources = resourcesDir();
        // Without a resources folder the path stays empty and only the status is set.
        if (!resources.empty()) path = resources + "/maps3d/hamburg";
    }

    std::shared_ptr<const ql3d::Scene3D> built;
    std::string statusText;
    if (path.empty()) {
        statusText = mapSource == 0 ? uiText("Beispielkarte im Bundle nicht gefunden.")
                                    : uiText("Eigenes Paket: origin.qld wählen.");
    } else {
        const SceneLoad load =
            sharedScene(path, fromDisk ? SceneReuse::fromDisk : SceneReuse::shared);
        built = load.scene;
        // packageLoaded false means the package itself failed; a loaded package with no scene
        // means the build failed. Both report load.message.
        if (!load.packageLoaded) {
            statusText = failureText("Paket nicht ladbar: ", load.message);
            ql::logWrite("ERROR", "Paket %s: %s", path.c_str(), load.message.c_str());
        } else if (!built) {
            statusText = failureText("Szene nicht aufbaubar: ", load.message);
            ql::logWrite("ERROR", "Szene %s: %s", path.c_str(), load.message.c_str());
        }
        // With a scene, the statistics text replaces any failure text set above.
        if (built) {
            const ql3d::Package3D& p = *built->package;
            // Counts come from the 3D records when there are any, otherwise from the layers at
            // indexes 3 and 0.
            const bool buildings3d = !p.buildings3d.records.empty();
            const bool roads3d = !p.roads3d.records.empty();
            // Status buffers of fixed size, cut at a character boundary.
            const std::string first = ql::formatBounded(
                2048,
                uiText("%s · Gelände %zux%zu, %.1f..%.1f m · Gebäude %s (%zu) · Straßen %s (%zu)")
                    .c_str(),
                p.name.c_str(), static_cast<std::size_t>(p.terrain.cols),
                static_cast<std::size_t>(p.terrain.rows), static_cast<double>(p.terrain.minHeight),
                static_cast<double>(p.terrain.maxHeight), buildings3d ? "3D" : "2D",
                buildings3d ? p.buildings3d.records.size() : p.layers[3].records.size(),
                roads3d ? "3D" : "2D",
                roads3d ? p.roads3d.records.size() : p.layers[0].records.size());
            // The first line is bounded at 2048 and the whole text at 4096.
            statusText =
                ql::formatBounded(4096,
                                  uiText("%s\nGebäudehöhen: %d gemessen, %d aus Geschossen, "
                                         "%d Typvorgabe, %d Annahme. %zu Dreiecke.")
                                      .c_str(),
                                  first.c_str(), static_cast<int>(built->heightSources[0]),
                                  static_cast<int>(built->heightSources[1]),
                                  static_cast<int>(built->heightSources[2]),
                                  static_cast<int>(built->heightSources[3]),
                                  static_cast<std::size_t>(built->triangleCount));
            // A manifest version of 2 or more adds a note line under the statistics.
            if (p.manifestVersion >= 2)
                statusText += "\n" + uiText("Manifest neuer als dieses Plugin: nur 2D-Ebenen.");
            ql::logWrite("INFO ",
                         "Paket geladen: %s | %zu Dreiecke, %d Gebaeude, %d Strassen, %d Wege, %d "
                         "Bruecken, %d Tunnel ausgelassen, %d Flaechen (%d fehlerhaft), Aufbau "
                         "%.0f ms, gesamt %.0f ms",
                         p.summary.c_str(), static_cast<std::size_t>(built->triangleCount),
                         static_cast<int>(built->buildingCount),
                         static_cast<int>(built->streetCount), static_cast<int>(built->pathCount),
                         static_cast<int>(built->bridgeCount),
                         static_cast<int>(built->tunnelsSkipped),
                         static_cast<int>(built->polygonCount),
                         static_cast<int>(built->failedPolygons), built->buildMs, msSince(start));
        }
    }
    {
        // Only the status text needs stateMutex; the scene and route pointers are atomic.
        std::lock_guard lock(stateMutex);
        packageStatus = std::move(statusText);
    }
    // A failed load stores null, so later readers see no scene rather than the previous one.
    scene.store(std::move(built));
    // Called after the store, so it loads the new scene.
    rebuildRoute();
}

void Quorlam3DPlugin::rebuildRoute() {
    const std::shared_ptr<const ql3d::Scene3D> sceneSnapshot = scene.load();
    const std::string stations = text("routeStations");
    ParamSource atStart(this, 0.0);
    const int mapSource = roundToInt(atStart.number("mapSource"));
    // routeFile is used only with mapSource 1; with any other source the route comes from the
    // stations.
    const std::string routeFile = mapSource == 1 ? text("routeFile") : std::string();
    const int routeKind = roundToInt(atStart.number("routeKind"));
    const double flightHeight = atStart.number("flightHeight");
    static const char* const kKindNames[] = {"Straßenroute", "Zugroute", "Flugroute"};
    // routeKind is clamped for the name only: -1 reads as the first name and 5 as the third.
    const std::string kindName = uiText(kKindNames[routeKind < 0 ? 0 : routeKind > 2 ? 2 : routeKind]);

    std::shared_ptr<const ql3d::RouteData> built;
    std::string statusText;
    // Without a scene, routeStatus becomes empty and a null route is stored.
    if (sceneSnapshot) {
        std::string message;
        const bool fromFile = !routeFile.empty();
        // A route file takes precedence over stations; with neither, the status says there are no
        // stations.
        if (fromFile || hasStations(stations)) {
            // The file system may throw on a broken path: a route failure like any other.
            try {
                built = fromFile ? ql3d::loadImportedRoute(*sceneSnapshot, routeFile, &message)
                                 : ql3d::buildRoute(*sceneSnapshot, stations, &message);
                // Only kind 2 lifts the built route by flightHeight.
                if (built && routeKind == 2) built = ql3d::liftForFlight(*built, flightHeight);
            } catch (...) {
                built = nullptr;
                message = exceptionText(std::current_exception());
            }
            if (!built) {
                statusText = failureText("Routenstatus", message);
                if (fromFile)
                    ql::logWrite("WARN ", "Routendatei %s: %s", routeFile.c_str(), message.c_str());
                else
                    ql::logWrite("WARN ", "Route '%s': %s", stations.c_str(), message.c_str());
            } else if (fromFile) {
                // File routes show km with one decimal and are bounded at 200, while station
                // routes show whole metres bounded at 160: 12345 m reads as 12.3 km or 12345 m.
                statusText = ql::formatBounded(
                    200,
                    uiText("Route: %.1f km über %zu Stationen (%s aus dem Suchfenster%s).").c_str(),
                    built->length / 1000.0, built->stationNames.size(), kindName.c_str(),
                    routeKind == 2 ? uiText(", als Bogen in der Höhe").c_str() : "");
                ql::logWrite("INFO ", "%s Datei %s", statusText.c_str(), routeFile.c_str());
            } else {
                statusText = ql::formatBounded(
                    160,
                    uiText("Route: %.0f m über %zu Stationen (Straßennetz des Pakets).").c_str(),
                    built->length, built->stationNames.size());
                ql::logWrite("INFO ", "%s", statusText.c_str());
            }
        } else {
            statusText = uiText("Route: keine Stationen.");
        }
    }
    {
        std::lock_guard lock(stateMutex);
        routeStatus = std::move(statusText);
    }
    route.store(std::move(built));
    // publishInfo runs on every path, so the info text follows the new route status.
    publishInfo();
}

void Quorlam3DPlugin::updateVisibility(double time) {
    ql3d::params::UiState state;
    ParamSource source(this, time);
    for (const ql3d::params::Spec& spec : ql3d::params::specs()) {
        // Only rows that refresh visibility enter the state, and their values are read at the
        // given time.
        if (!ql3d::params::refreshes(spec.name)) continue;
        state.values[spec.name] = source.number(spec);
        auto* param = dynamic_cast<OFX::ValueParam*>(hostParam(spec.name));
        if (param == nullptr) continue;
        try {
            // A parameter whose animation state cannot be read counts as animating.
            if (param->getIsAnimating()) state.animating.insert(spec.name);
        } catch (...) {
            state.animating.insert(spec.name);
        }
    }
    for (const auto& [name, handle] : params) {
        if (handle.param == nullptr) continue;
        try {
            // setIsSecret is called only when the hidden state differs from what visible asks for;
            // a failure on one parameter leaves the others untouched.
            const bool shown = ql3d::params::visible(name, state);
            if (handle.param->getIsSecret() == shown) handle.param->setIsSecret(!shown);
        } catch (...) {
        }
    }
}
