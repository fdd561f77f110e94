/*
 * Reacts to parameter edits of one instance and drives the two import paths. changedParam first
 * lets the language control claim the change. It then sends the search buttons to
 * startSearchWindow, the import button to loadLatestImport, and source or route edits to
 * reloadPackage or rebuildRoute, unless selfEdit marks the change as the plug-in's own write.
 * startSearchWindow looks for the search app in this bundle, then in a neighbouring bundle, and
 * starts it detached. loadLatestImport reads the newest receipt and writes the matching parameters
 * in one edit block under SelfEdit. It then reloads the package once itself before framing the
 * camera and writing the import status.
 */
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "plugin/quorlam3d_plugin.hpp"
#include "plugin/resources_dir.hpp"
#include "plugin/ui_text.hpp"
#include "proc/detached.hpp"
#include "ql/log.hpp"
#include "ql3d/manifest.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/params/table.hpp"
#include "qlui/language_control.hpp"
#include "qlui/receipt.hpp"

namespace {

namespace fs = std::filesystem;

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing; such a path simply
    // counts as not a regular file.
    return fs::is_regular_file(path, error);
}

// An executable regular file (links followed).
bool isApp(const fs::path& path) {
    // access with X_OK checks execute permission for the process's real user.
    return isRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

// Sets selfEdit for the lifetime of the guard, also when a setter throws.
class SelfEdit {
  public:
    explicit SelfEdit(bool& flag) : flag_(flag) { flag_ = true; }
    // Sets false rather than the earlier value.
    ~SelfEdit() { flag_ = false; }
    SelfEdit(const SelfEdit&) = delete;
    SelfEdit& operator=(const SelfEdit&) = delete;

  private:
    bool& flag_;
};

}  // namespace

void Quorlam3DPlugin::changedParam(const OFX::InstanceChangedArgs& args,
                                   const std::string& name) {
    try {
        // A change the language control handles ends here, with no visibility refresh.
        if (qlui::handleLanguageChange(*this, args, name, 1)) return;
        // The search and import buttons act even during selfEdit. Only reloads and route rebuilds
        // are held back, so the parameters loadLatestImport writes do not each start a reload.
        if (name == "searchRoute" || name == "searchPlace") {
            startSearchWindow(name == "searchRoute");
        } else if (name == "useImport") {
            loadLatestImport();
        } else if (!selfEdit) {
            if (name == "mapSource" || name == "mapFile" || name == "reloadPackage")
                reloadPackage(name == "reloadPackage");
            else if (name == "routeStations" || name == "routeFile" || name == "routeKind" ||
                     name == "flightHeight")
                rebuildRoute();
        }
        // Runs after any branch above, including writes made under selfEdit, so hidden controls
        // follow the new values.
        if (ql3d::params::refreshes(name)) updateVisibility(args.time);
    } catch (const std::exception& e) {
        // Exceptions stop here and are only logged; the host never sees them.
        ql::logWrite("ERROR", "changedParam(%s): Ausnahme gefangen: %s", name.c_str(), e.what());
    } catch (...) {
        ql::logWrite("ERROR", "changedParam(%s): unbekannte Ausnahme gefangen", name.c_str());
    }
}

void Quorlam3DPlugin::startSearchWindow(bool routeMode) {
    const std::string resources = resourcesDir();
    fs::path app;
    bool own = false;
    if (!resources.empty()) {
        const fs::path ownApp = fs::path(resources) / "tools/Quorlam3D-Orte";
        // Three parents up from Contents/Resources is the folder that holds this bundle; the other
        // bundle is looked for there.
        const fs::path sibling = fs::path(resources).parent_path().parent_path().parent_path() /
                                 "Quorlam.ofx.bundle/Contents/Resources/tools/Quorlam-Orte";
        // This bundle's own app wins; own records which one was found, for the status text.
        if (isApp(ownApp)) {
            app = ownApp;
            own = true;
        } else if (isApp(sibling)) {
            app = sibling;
        }
    }
    // Without a resources folder or either app, nothing is started and only the status is written.
    if (app.empty()) {
        setImportStatus(uiText("Suchfenster Quorlam-Orte nicht gefunden. Es kommt mit dem "
                               "2D-Plugin Quorlam; beide Bundles gehören in denselben OFX-Ordner."));
        ql::logWrite("WARN ", "Suchfenster fehlt (eigenes Bundle und 2D-Bundle daneben geprueft)");
        publishInfo();
        return;
    }
    // The app leads a session of its own, outside the host's; a failed exec is reported by the
    // start itself, and the app's end is reaped on its waiter thread while the host goes on.
    proc::Command command;
    command.program = app.string();
    if (routeMode) command.arguments.push_back("--route");
    command.newSession = true;
    const bool started = proc::startDetached(command);
    const char* mode = routeMode ? "Route" : "Ort";
    if (started) {
        if (!own)
            setImportStatus(uiText("Suchfenster aus dem 2D-Plugin geöffnet (das 3D-Suchfenster "
                                   "fehlt im Bundle): Pakete ohne 3D-Ebenen. „Straßenkarte "
                                   "mitladen“ an lassen."));
        else if (routeMode)
            setImportStatus(uiText("Quorlam 3D – Suchfenster geöffnet: Stationen wählen und "
                                   "berechnen. Gebäude, Straßen und Gelände kommen für die ganze "
                                   "Strecke mit. Danach hier Letzten Import laden."));
        else
            setImportStatus(uiText("Quorlam 3D – Suchfenster geöffnet: Ort wählen und laden. "
                                   "Danach hier Letzten Import laden."));
        ql::logWrite("INFO ", "Suchfenster %s: %s", mode, "geoeffnet");
    } else {
        setImportStatus(uiText("Suchfenster konnte nicht geöffnet werden."));
        ql::logWrite("INFO ", "Suchfenster %s: %s", mode, "Fehler");
    }
    publishInfo();
}

void Quorlam3DPlugin::loadLatestImport() {
    // A receipt whose modified is below 0 counts as absent; this instance's own receipts are read
    // first.
    qlui::Receipt routeReceipt = qlui::readReceipt(qlui::kRouteReceipt, "route.qld");
    qlui::Receipt placeReceipt = qlui::readReceipt(qlui::kPlaceReceipt, "origin.qld");
    bool family = false;
    // The family receipts are tried only when neither own receipt exists, and family then marks
    // the import as coming from them in the log.
    if (routeReceipt.modified < 0 && placeReceipt.modified < 0) {
        routeReceipt = qlui::readReceipt(qlui::kFamilyRouteReceipt, "route.qld");
        placeReceipt = qlui::readReceipt(qlui::kFamilyPlaceReceipt, "origin.qld");
        family = true;
    }
    if (routeReceipt.modified < 0 && placeReceipt.modified < 0) {
        setImportStatus(uiText("Noch kein Import vorhanden. Zuerst Ort und Route suchen öffnen "
                               "und den Download abschließen."));
        publishInfo();
        return;
    }
    // The newer receipt wins and a tie goes to the route: with route modified -1 and place 5, the
    // place is loaded with an empty route file.
    const bool isRoute = routeReceipt.modified >= placeReceipt.modified;
    const std::string routeFile = isRoute ? routeReceipt.path : std::string();
    std::string mapFile = placeReceipt.path;
    if (isRoute) {
        // A route's map is expected at basemap/origin.qld beside the route file; without it the
        // import stops before any parameter changes.
        mapFile = (fs::path(routeFile).parent_path() / "basemap/origin.qld").string();
        if (!isRegularFile(mapFile)) {
            setImportStatus(uiText("Die letzte Route hat keine Straßenkarte. Im Suchfenster "
                                   "„Straßenkarte mitladen“ einschalten und neu berechnen — ohne "
                                   "Karte gibt es keine 3D-Stadt."));
            publishInfo();
            return;
        }
    }

    {
        SelfEdit edit(selfEdit);
        // opened makes endEditBlock run only for a block that began. A throw from any setter
        // leaves the rest unwritten, but the block is still closed and selfEdit still ends.
        bool opened = false;
        try {
            beginEditBlock("Letzten Import laden");
            opened = true;
            setNumber("mapSource", 1, false);
            setText("mapFile", mapFile);
            setText("routeFile", routeFile);
            if (isRoute) {
                // A negative package kind is written as 0; kinds 2 and 1 also pick route symbols 4
                // and 3, which keep their key frames.
                const int kind = ql3d::routeKindOfPackage(routeFile);
                setNumber("routeKind", std::max(kind, 0), false);
                if (kind == 2) setNumber("routeSymbol", 4, true);
                if (kind == 1) setNumber("routeSymbol", 3, true);
            } else {
                // A place import clears the stations and, with routeFile already empty, leaves
                // rebuildRoute nothing to build from.
                setText("routeStations", "");
                setNumber("routeKind", 0, false);
            }
            setNumber("cameraMode", isRoute ? 1 : 0, true);
        } catch (...) {
        }
        if (opened) {
            try {
                endEditBlock();
            } catch (...) {
            }
        }
    }

    // Called directly and outside the guard, because the writes above were made under selfEdit and
    // so started no reload; it also rebuilds the route.
    reloadPackage();
    // Snapshots of what reloadPackage stored; either may be null when loading or building failed.
    const std::shared_ptr<const ql3d::Scene3D> sceneSnapshot = scene.load();
    const std::shared_ptr<const ql3d::RouteData> routeSnapshot = route.load();
    if (!isRoute && sceneSnapshot && sceneSnapshot->package) {
        const ql3d::Package3D& package = *sceneSnapshot->package;
        SelfEdit edit(selfEdit);
        setNumber("camEast", 0, true);
        setNumber("camNorth", 0, true);
        // Zoom is log2(1000 / max(1.4 × the larger half-extent, 50)). Half-extents 2000 and 1500
        // give log2(1000/2800) ≈ -1.49, while half-extents under about 36 fall back to 50 and give
        // log2(20) ≈ 4.32.
        setNumber("camZoom",
                  std::log2(1000.0 / std::max(1.4 * std::max(package.halfX, package.halfY), 50.0)),
                  true);
        setNumber("camPitch", 45, true);
        setNumber("camHeading", 0, true);
    }
    if (isRoute && routeSnapshot) {
        std::string joined;
        // Station names are joined with a comma and a space, so A, B and C become "A, B, C".
        for (const std::string& station : routeSnapshot->stationNames)
            joined += (joined.empty() ? "" : ", ") + station;
        SelfEdit edit(selfEdit);
        setText("routeStations", joined);
    }

    const fs::path map(mapFile);
    // For a route the map lies in basemap under the route folder, so the name comes from two
    // levels up; for a place it is the map's own folder.
    const std::string folderName =
        (isRoute ? map.parent_path().parent_path() : map.parent_path()).filename().string();
    // Whether quorlam3d.json sits beside the map decides between the 3D and the 2D status text.
    const bool package3d = isRegularFile(map.parent_path() / "quorlam3d.json");
    std::string statusText;
    if (!sceneSnapshot)
        statusText = uiText("Import nicht ladbar, siehe Status darunter.");
    else if (package3d)
        statusText = uiText(isRoute ? "Quorlam-3D-Route geladen: " : "Quorlam-3D-Ort geladen: ") +
                     folderName;
    else
        statusText = uiText(isRoute ? "Route geladen: " : "Ort geladen: ") + folderName +
                     uiText(" — 2D-Import ohne 3D-Paket. Für Gebäude und Gelände entlang der "
                            "ganzen Strecke über „Ort und Route suchen …“ neu laden.");
    setImportStatus(std::move(statusText));
    ql::logWrite("INFO ", "Letzter Import: %s %s (%s, %s)", isRoute ? "Route" : "Ort",
                 mapFile.c_str(), family ? "Beleg 2D" : "Beleg 3D",
                 package3d ? "3D-Paket" : "ohne 3D-Paket");
    // Visibility is refreshed at time 0, because the writes above may have changed which controls
    // apply.
    updateVisibility(0.0);
    publishInfo();
}
