/*
 * Derives every control's state from a snapshot of the app. controlInputs copies the relevant
 * fields, and controlStates is a pure function of them, so equal inputs give equal states. A
 * running search only locks the controls that would start or alter a search, while a running
 * import locks nearly everything.
 */
#include "qlsearch/control_states.hpp"

#include "qlsearch/import_app.hpp"
#include "qlsearch/local.hpp"
#include "qlsearch/text.hpp"

namespace qlsearch {

ControlInputs controlInputs(const QLImportApp& app) {
    ControlInputs state;
    state.searching = app.searching;
    state.importing = app.importing;
    state.routeMode = app.routeMode();
    state.selectedResult = app.controls.selectedResult;
    state.resultCount = app.results.size();
    state.selectedStation = app.controls.selectedStation;
    state.stationCount = app.stations.size();
    state.endpoint = app.controls.endpoint;
    state.completed = app.completedDirectory.has_value();
    return state;
}

ControlStates controlStates(const ControlInputs& state) {
    const bool busy = state.searching || state.importing;
    // idle ignores searching: list, field and station edits stay possible during a search.
    const bool idle = !state.importing;
    // The index is checked against the count so a stale selection after a list change enables
    // nothing.
    const bool hitSelected =
        state.selectedResult >= 0 && static_cast<size_t>(state.selectedResult) < state.resultCount;
    const bool stationSelected = state.selectedStation >= 0 &&
                                 static_cast<size_t>(state.selectedStation) < state.stationCount;

    ControlStates c;
    c.mode = !busy;
    c.languageButton = !busy;
    c.query = idle;
    c.searchButton = !busy;
    c.radius = c.endpoint = c.endpointField = idle;
    c.endpointFieldEditable = idle && state.endpoint == 3;
    c.table = c.stationTable = c.routeEndpointField = idle;
    c.routeMapCheckbox = false;
    c.travel = idle;
    // Unlike remove and move, adding waits for a search to end and stops at 32 stations.
    c.addStationButton = !busy && hitSelected && state.stationCount < kMaxStations;
    c.removeStationButton = idle && stationSelected;
    c.moveStationUpButton = idle && stationSelected && state.selectedStation >= 1;
    // With three stations, row 2 gives 3 < 3, so the last row cannot move down.
    c.moveStationDownButton = idle && stationSelected &&
                              static_cast<size_t>(state.selectedStation) + 1 < state.stationCount;
    c.stationHint = fill(QLLocal("Stationen · %lu / 32"), {std::to_string(state.stationCount)});
    // A route needs at least two stations; a place import needs one selected hit.
    c.downloadButton = state.routeMode ? !busy && state.stationCount >= 2 : !busy && hitSelected;
    if (state.importing)
        c.downloadTitle = state.routeMode ? QLLocal("Berechnet …") : QLLocal("Lädt …");
    else
        c.downloadTitle = state.routeMode ? QLLocal("Route berechnen") : QLLocal("Ortsdaten laden");
    c.cancelHidden = !busy;
    c.finderHidden = !state.completed;
    c.spinnerAnimating = busy;
    return c;
}

}  // namespace qlsearch
