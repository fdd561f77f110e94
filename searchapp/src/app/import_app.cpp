/*
 * Holds the search app's state machine: geocoder searches, the two lists and the stopping of a
 * running importer. Each search bumps searchGeneration and retires its predecessor, so a late
 * reply from an older request finds the generation changed and is dropped in applySearchResult.
 * Replies reach the app through the main queue via a weak pointer, so a destroyed app simply
 * receives nothing. The View is told what to redraw after every state change, ending with
 * updateControls.
 */
#include "qlsearch/import_app.hpp"

#include <cstdlib>

#include "jobs/job.hpp"
#include "qlsearch/address.hpp"
#include "qlsearch/local.hpp"
#include "qlsearch/text.hpp"

namespace qlsearch {
namespace {

struct EndpointItem {
    const char* title;
    const char* address;
};

const EndpointItem kEndpoints[] = {
    {"OpenStreetMap direkt", "https://api.openstreetmap.org/api/0.6/map"},
    {"Overpass · Standard", "https://overpass-api.de/api/interpreter"},
    {"Overpass · Alternative", "https://maps.mail.ru/osm/tools/overpass/api/interpreter"},
    {"Eigene HTTPS-Adresse", ""},
};

constexpr size_t kQueryLimit = 300;

}  // namespace

// An index outside 0 to 3 falls back to the first item's title rather than failing.
const char* endpointTitle(int item) {
    return item >= 0 && item < 4 ? kEndpoints[item].title : kEndpoints[0].title;
}

// The own-address item (3) and any index outside the table both give the empty address, which
// leaves the field for the user to fill.
std::string endpointAddress(int item) {
    return item >= 0 && item < 4 ? kEndpoints[item].address : "";
}

Settings Settings::fromEnvironment(const std::filesystem::path& appFolder) {
    Settings settings;
    if (const char* home = std::getenv("HOME")) settings.home = home;
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR counts only when it starts with "/", so a relative or empty value falls back to /tmp.
    settings.temporaryFolder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    settings.importer = (appFolder / "Quorlam-Ortsimport").string();
    return settings;
}

std::shared_ptr<QLImportApp> QLImportApp::create(Settings settings, View& view,
                                                 MainQueue& queue) {
    // The constructor is private, so make_shared cannot reach it; the app must live in a
    // shared_ptr because search() hands out weak_from_this().
    return std::shared_ptr<QLImportApp>(new QLImportApp(std::move(settings), view, queue));
}

QLImportApp::QLImportApp(Settings settings, View& view, MainQueue& queue)
    : settings_(std::move(settings)), view_(view), queue_(queue) {
    controls.routeEndpointField = settings_.routingAddress;
    // Fills the data-service field for the default endpoint 0 so it is never blank at start.
    endpointChanged();
}

QLImportApp::~QLImportApp() {
    // Cancelling first lets the destructors of the current and retired requests, which wait for
    // their workers, return soon.
    if (searchTask) searchTask->cancel();
    for (const auto& retired : retiredSearches_) retired->cancel();
    // The process's destructor waits for its end; make sure one comes.
    if (importTask) importTask->terminate(settings_.killAfter);
}

void QLImportApp::setStatus(const std::string& message, bool error) {
    view_.setStatus(message, error);
}

bool QLImportApp::endpointChanged() {
    controls.endpointField = endpointAddress(controls.endpoint);
    return controls.endpoint == 3;
}

// A dropped request may still be ending; it is kept until its worker is done.
void QLImportApp::retireSearch() {
    // Finished workers are pruned first, so the list only ever holds requests whose threads may
    // still be running.
    std::erase_if(retiredSearches_, [](const auto& search) { return search->workerDone(); });
    if (searchTask) {
        searchTask->cancel();
        retiredSearches_.push_back(std::move(searchTask));
    }
    searchTask = nullptr;
}

// An empty list with its placeholder: no hit can be chosen for a text that was not searched.
void QLImportApp::clearResults() {
    results.clear();
    controls.selectedResult = -1;
    photonResponse.reset();
    searchedQuery.reset();
    view_.reloadResults();
    view_.showPlaceholder(true);
}

void QLImportApp::search() {
    // No search starts while an importer runs.
    if (importing) return;
    const std::string text = trimmed(controls.query);
    const size_t length = utf16Length(text);
    // The length is counted in UTF-16 units after trimming, for example 301 units or an all-blank
    // query is refused with the same message.
    if (length == 0 || length > kQueryLimit) {
        setStatus(QLLocal("Bitte einen Ortsnamen mit höchstens 300 Zeichen eingeben."), true);
        return;
    }
    // The generation is bumped before the old request is retired, so any reply it still delivers
    // fails the check in applySearchResult.
    const uint64_t generation = ++searchGeneration;
    retireSearch();
    searching = true;
    clearResults();
    view_.setPlaceholderText(QLLocal("Suche läuft …"));
    setStatus(QLLocal("Orte werden gesucht …"), false);
    view_.updateControls();

    auto request = std::make_shared<QLPhotonSearch>(queue_, settings_.search);
    searchTask = request;
    std::weak_ptr<QLImportApp> weak = weak_from_this();
    MainQueue* queue = &queue_;
    request->start(photonSearchAddress(settings_.photonBase, text),
                   [weak, queue, generation, text](std::optional<std::string> data,
                                                   std::optional<std::string> message) {
                       std::vector<Hit> hits;
                       // A transport message wins; only a reply without one is parsed, and an
                       // unreadable reply becomes its own message.
                       if (!message && !parseHits(data.value_or(""), text, &hits))
                           message = QLLocal("Die Ortssuche hat eine unlesbare Antwort geliefert.");
                       // The result is posted once more and applied only if the app still exists;
                       // text travels along so it can become searchedQuery.
                       queue->post([weak, generation, hits = std::move(hits),
                                    message = std::move(message), data = data.value_or(""),
                                    text]() mutable {
                           if (auto app = weak.lock())
                               app->applySearchResult(generation, std::move(hits),
                                                      std::move(message), std::move(data), text);
                       });
                   });
}

void QLImportApp::applySearchResult(uint64_t generation, std::vector<Hit> hits,
                                    std::optional<std::string> message, std::string data,
                                    std::string text) {
    // A reply for an older generation (superseded, edited or cancelled) is ignored without
    // touching any state.
    if (generation != searchGeneration) return;
    searching = false;
    retireSearch();
    results = std::move(hits);
    controls.selectedResult = -1;
    view_.reloadResults();
    view_.showPlaceholder(results.empty());
    if (results.empty()) view_.setPlaceholderText(QLLocal("Keine passenden Orte gefunden"));
    if (message) {
        setStatus(*message, true);
    } else if (!results.empty()) {
        // The raw reply and the query are kept only for a successful, non-empty result, the case
        // where a hit can be chosen.
        photonResponse = std::move(data);
        searchedQuery = std::move(text);
        view_.setHint(fill(QLLocal("%lu Treffer · bitte den richtigen Ort auswählen"),
                           {std::to_string(results.size())}));
        setStatus(QLLocal("Wähle einen Treffer aus. Gleichnamige Orte stehen mit Region und Land "
                          "in der Liste."),
                  false);
    } else {
        setStatus(QLLocal("Kein Ort gefunden. Ergänze den Namen um Land oder Region."), false);
    }
    view_.updateControls();
}

void QLImportApp::controlTextDidChange() {
    if (importing) return;
    // Any edit to the query invalidates a running search and the shown hits, but the route's
    // stations stay.
    ++searchGeneration;
    retireSearch();
    searching = false;
    clearResults();
    view_.setHint(QLLocal("Suchergebnisse · wähle einen Ort aus"));
    setStatus(routeMode()
                  ? QLLocal("Neuen Ort suchen. Deine bisherigen Stationen bleiben erhalten.")
                  : QLLocal("Gib einen Ort ein und starte die Suche."),
              false);
    view_.updateControls();
}

void QLImportApp::cancel() {
    if (searching) {
        // Bumping the generation makes a reply that is already posted harmless.
        ++searchGeneration;
        retireSearch();
        searching = false;
        view_.setPlaceholderText(QLLocal("Suche abgebrochen"));
        setStatus(QLLocal("Suche abgebrochen."), false);
        view_.updateControls();
    }
    if (importing) {
        // The flag lets the importer's completion tell a cancel from a failure; the status only
        // says stopping, since the end comes later.
        cancelRequested = true;
        QLStopOwnedTask(importTask);
        setStatus(routeMode() ? QLLocal("Routenberechnung wird beendet …")
                              : QLLocal("Import wird beendet …"),
                  false);
    }
}

// SIGTERM now and SIGKILL 2 s later, both through the process's pidfd, so the late kill can
// never hit another process that has taken over the pid meanwhile.
void QLImportApp::QLStopOwnedTask(const std::shared_ptr<proc::Process>& process) {
    if (process) process->terminate(settings_.killAfter);
}

QLImportApp::TerminateReply QLImportApp::applicationShouldTerminate() {
    // Quitting is deferred only while an importer actually runs; View::replyToTermination answers
    // later, with terminationPending marking the wait.
    if (!importing || !importTask) return TerminateReply::Now;
    terminationPending = true;
    cancel();
    return TerminateReply::Later;
}

void QLImportApp::applicationWillTerminate() {
    if (searchTask) searchTask->cancel();
    cancelRequested = true;
    QLStopOwnedTask(importTask);
}

}  // namespace qlsearch
