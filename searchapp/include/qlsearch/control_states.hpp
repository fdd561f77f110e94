#pragma once

#include <cstddef>
#include <string>

namespace qlsearch {

class QLImportApp;

inline constexpr std::size_t kMaxStations = 32;

// What the control states depend on.
struct ControlInputs {
    bool searching = false;
    bool importing = false;
    bool routeMode = false;
    int selectedResult = -1;
    std::size_t resultCount = 0;
    int selectedStation = -1;
    std::size_t stationCount = 0;
    int endpoint = 0;
    bool completed = false;  // a finished package can be shown
};

// Each control's enabled, hidden and title state for one moment of the app.
struct ControlStates {
    bool mode = false;
    bool languageButton = false;
    bool query = false;
    bool searchButton = false;
    bool radius = false;
    bool endpoint = false;
    bool endpointField = false;
    bool endpointFieldEditable = false;
    bool table = false;
    bool stationTable = false;
    bool routeEndpointField = false;
    bool routeMapCheckbox = false;
    bool travel = false;
    bool addStationButton = false;
    bool removeStationButton = false;
    bool moveStationUpButton = false;
    bool moveStationDownButton = false;
    std::string stationHint;
    bool downloadButton = false;
    std::string downloadTitle;
    bool cancelHidden = true;
    bool finderHidden = true;
    bool spinnerAnimating = false;

    bool operator==(const ControlStates&) const = default;
};

ControlInputs controlInputs(const QLImportApp& app);
// Texts are in the interface language.
ControlStates controlStates(const ControlInputs& state);

}  // namespace qlsearch
