#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "proc/process.hpp"
#include "qlsearch/hits.hpp"
#include "qlsearch/main_queue.hpp"
#include "qlsearch/photon_search.hpp"

namespace qlsearch {

// A stop of a route, made from a hit.
struct Station {
    std::string name;
    std::string detail;
    double lon = 0.0;
    double lat = 0.0;
};

// What the app is set up with; fromEnvironment fills the machine's values.
struct Settings {
    std::string photonBase = "https://photon.komoot.io";
    SearchLimits search;
    std::string importer;         // the "Quorlam-Ortsimport" program
    std::string home;             // HOME; empty: no support folder
    std::string temporaryFolder;  // where work folders are made
    std::chrono::milliseconds killAfter{2000};
    std::string routingAddress =
        "https://routing.openstreetmap.de/routed-car/route/v1/driving";

    // HOME, TMPDIR when absolute (else /tmp), and the importer beside the app's program.
    static Settings fromEnvironment(const std::filesystem::path& appFolder);
};

// The values of the window's controls that the actions read. The window keeps them current.
struct ControlValues {
    std::string query;
    bool routeMode = false;
    int selectedResult = -1;
    int selectedStation = -1;
    int radius = 1;    // 0 to 3: 0.4, 0.8, 1.2, 2.0 km
    int endpoint = 0;  // 0 OpenStreetMap direct, 1 and 2 Overpass, 3 own address
    std::string endpointField;
    std::string routeEndpointField;
    int travel = 0;  // 0 car, 1 train, 2 flight
};

// The window as the app logic reaches it; called on the main thread only.
class View {
public:
    virtual ~View() = default;
    // One status line: an error in red; the text is also its tooltip.
    virtual void setStatus(const std::string& message, bool error) = 0;
    // Applies the control states to the app's current state.
    virtual void updateControls() = 0;
    // The results list shows `results` again, with no row selected (controls.selectedResult is
    // -1 already).
    virtual void reloadResults() = 0;
    // The station list shows `stations` again; controls.selectedStation is selected (none when
    // -1) and scrolled into view.
    virtual void reloadStations() = 0;
    // The placeholder over the results list: shown or hidden, and its text.
    virtual void showPlaceholder(bool shown) = 0;
    virtual void setPlaceholderText(const std::string& text) = 0;
    virtual void setHint(const std::string& text) = 0;
    virtual void showFailureAlert(const std::string& message, const std::string& informative) = 0;
    // Answers a quit that was put off until the running job had ended.
    virtual void replyToTermination(bool terminate) = 0;
};

// A station's row title: the one-based number and its name.
std::string stationTitle(size_t row, const std::string& name);

// The titles and fixed addresses of the map-data service items.
const char* endpointTitle(int item);
std::string endpointAddress(int item);

// The search app's state and actions, free of any toolkit. Actions run on the main thread;
// background work (requests, importer waits) reaches the state only through the main queue.
class QLImportApp : public std::enable_shared_from_this<QLImportApp> {
public:
    static std::shared_ptr<QLImportApp> create(Settings settings, View& view, MainQueue& queue);
    // Waits for every request worker; a running importer is stopped and waited for.
    ~QLImportApp();

    // Flags that background threads read.
    std::atomic<bool> searching{false};
    std::atomic<bool> importing{false};
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> terminationPending{false};

    std::vector<Hit> results;
    std::vector<Station> stations;
    std::optional<std::string> photonResponse;
    std::optional<std::string> searchedQuery;
    std::shared_ptr<QLPhotonSearch> searchTask;
    std::shared_ptr<proc::Process> importTask;
    std::optional<std::filesystem::path> completedDirectory;
    std::optional<std::string> completedFilename;
    uint64_t searchGeneration = 0;
    ControlValues controls;

    const Settings& settings() const { return settings_; }
    bool routeMode() const { return controls.routeMode; }

    // Search flow.
    void search();
    void controlTextDidChange();
    // Fills the data-service field for the chosen item; true when the field is editable.
    bool endpointChanged();
    void setStatus(const std::string& message, bool error);

    // The two lists. Station operations do nothing when their conditions do not hold.
    void selectionChanged(bool stationList);
    void addStation();
    void removeStation();
    void moveStation(int offset);  // -1 up, +1 down

    // Jobs.
    void download();
    void calculateRoute();
    std::optional<std::filesystem::path> QLSupportFolder() const;

    // Cancelling and quitting.
    void cancel();
    void QLStopOwnedTask(const std::shared_ptr<proc::Process>& process);
    enum class TerminateReply { Now, Later };
    TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();

    struct Job;

private:
    QLImportApp(Settings settings, View& view, MainQueue& queue);
    void applySearchResult(uint64_t generation, std::vector<Hit> hits,
                           std::optional<std::string> message, std::string data,
                           std::string text);
    void retireSearch();
    void clearResults();
    void launch(const std::shared_ptr<Job>& job);
    void complete(const std::shared_ptr<Job>& job, bool success, bool cancelled,
                  const std::string& message);

    Settings settings_;
    View& view_;
    MainQueue& queue_;
    std::vector<std::shared_ptr<QLPhotonSearch>> retiredSearches_;
    std::shared_ptr<Job> currentJob_;
};

}  // namespace qlsearch
