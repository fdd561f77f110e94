/*
 * Implements the station list of route mode: selection feedback, adding a chosen hit, removing and
 * reordering. Each operation checks its own preconditions and silently returns when they fail,
 * then reloads the station list, sets a status line and refreshes the controls.
 */
#include <algorithm>

#include "qlsearch/control_states.hpp"
#include "qlsearch/import_app.hpp"
#include "qlsearch/local.hpp"
#include "qlsearch/text.hpp"

namespace qlsearch {

std::string stationTitle(size_t row, const std::string& name) {
    // Rows are zero-based in the list but shown one-based: row 0 gives "1 · name".
    return fill(QLLocal("%ld · %@"), {std::to_string(row + 1), name});
}

void QLImportApp::selectionChanged(bool stationList) {
    view_.updateControls();
    // The controls always follow the selection; the hint status is given only for a hit picked in
    // the results list while nothing is running.
    if (stationList || searching || importing || controls.selectedResult < 0) return;
    setStatus(routeMode() ? QLLocal("Treffer ausgewählt. Füge ihn deiner Route als Station hinzu.")
                          : QLLocal("Ort ausgewählt. Umkreis festlegen und Ortsdaten laden."),
              false);
}

void QLImportApp::addStation() {
    const int row = controls.selectedResult;
    // Also refuses a 33rd station (kMaxStations is 32) and a stale selection beyond the results.
    if (importing || searching || stations.size() >= kMaxStations || row < 0 ||
        static_cast<size_t>(row) >= results.size())
        return;
    const Hit& hit = results[static_cast<size_t>(row)];
    // Hits hold valid points; a list filled otherwise still never yields a bad station.
    double lon = 0.0;
    double lat = 0.0;
    if (!featurePoint(hit.feature, &lon, &lat)) return;
    stations.push_back({hit.name, hit.detail, lon, lat});
    // The new station becomes the selection, so the move and remove buttons act on it at once.
    controls.selectedStation = static_cast<int>(stations.size()) - 1;
    view_.reloadStations();
    setStatus(stations.size() > 1
                  ? QLLocal("Station hinzugefügt. Reihenfolge prüfen und Route berechnen.")
                  : QLLocal("Start gesetzt. Suche jetzt dein Ziel und füge es als Station hinzu."),
              false);
    view_.updateControls();
}

void QLImportApp::removeStation() {
    const int row = controls.selectedStation;
    if (importing || row < 0 || static_cast<size_t>(row) >= stations.size()) return;
    stations.erase(stations.begin() + row);
    // The row that took the removed station's place stays in reach of the buttons.
    controls.selectedStation =
        stations.empty() ? -1 : std::min(row, static_cast<int>(stations.size()) - 1);
    view_.reloadStations();
    setStatus(QLLocal("Station entfernt. Mindestens zwei Stationen bilden eine Route."), false);
    view_.updateControls();
}

void QLImportApp::moveStation(int offset) {
    const int row = controls.selectedStation;
    // Computed in long so row plus offset cannot overflow; row 0 with offset -1 gives -1 and is
    // refused.
    const long target = static_cast<long>(row) + offset;
    if (importing || row < 0 || target < 0 || static_cast<size_t>(row) >= stations.size() ||
        static_cast<size_t>(target) >= stations.size())
        return;
    std::swap(stations[static_cast<size_t>(row)], stations[static_cast<size_t>(target)]);
    controls.selectedStation = static_cast<int>(target);
    view_.reloadStations();
    setStatus(QLLocal("Reihenfolge geändert. Die Route wird in dieser Reihenfolge berechnet."),
              false);
    view_.updateControls();
}

}  // namespace qlsearch
