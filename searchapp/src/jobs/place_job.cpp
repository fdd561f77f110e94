/*
 * Prepares and starts a place import for the selected search hit. download checks that nothing
 * else runs, that a hit and the search reply are present, and that the endpoint address and the
 * importer program are usable. It then creates the support and temporary work folders, writes the
 * chosen feature and the raw search reply into the work folder, and opens the log. Finally it
 * assembles the importer's command line and the recorded choice before handing the job to launch.
 * Each failure after the work folder exists removes it again and sets an error status; in route
 * mode the whole call goes to calculateRoute.
 */
#include <nlohmann/json.hpp>

#include "job_files.hpp"
#include "job.hpp"
#include "qlsearch/address.hpp"
#include "qlsearch/local.hpp"
#include "qlsearch/slug.hpp"
#include "qlsearch/text.hpp"

namespace qlsearch {
namespace {

// Radius in kilometres for each index of controls.radius, passed as text to --radius-km.
const char* const kRadii[] = {"0.4", "0.8", "1.2", "2.0"};

}  // namespace

void QLImportApp::download() {
    if (routeMode()) {
        calculateRoute();
        return;
    }
    const int row = controls.selectedResult;
    if (importing || searching || row < 0 || static_cast<size_t>(row) >= results.size()) return;
    if (!photonResponse || photonResponse->empty() || !searchedQuery || searchedQuery->empty()) {
        setStatus(QLLocal("Bitte den Ort erneut suchen und einen Treffer auswählen."), true);
        return;
    }
    const std::string endpoint = trimmed(controls.endpointField);
    if (!isHttpsAddress(endpoint)) {
        setStatus(QLLocal("Der Datendienst braucht eine gültige HTTPS-Adresse ohne Zugangsdaten."),
                  true);
        return;
    }
    if (!isExecutableFile(settings_.importer)) {
        setStatus(QLLocal("Der Ortsimport fehlt im Quorlam-Paket. Bitte das vollständige Plugin "
                          "installieren."),
                  true);
        return;
    }
    const std::optional<std::filesystem::path> support = QLSupportFolder();
    std::error_code error;
    // The comma operator runs create_directories first, then tests the error it set.
    if (!support || (std::filesystem::create_directories(*support / "Ortsdaten", error), error)) {
        setStatus(QLLocal("Der Ordner für Ortsdaten konnte nicht angelegt werden."), true);
        return;
    }
    auto job = std::make_shared<Job>();
    job->supportFolder = *support;
    const std::optional<std::filesystem::path> work =
        makeWorkFolder(settings_.temporaryFolder, "Quorlam-Ortsimport-");
    if (!work) {
        setStatus(QLLocal("Der temporäre Importordner konnte nicht angelegt werden."), true);
        return;
    }
    job->workFolder = *work;
    const Hit& hit = results[static_cast<size_t>(row)];
    // The geocoder input holds only the chosen feature, which is why the importer always gets
    // --result-index 1, whatever row was picked.
    const std::filesystem::path selected = *work / "photon-selected.json";
    bool written = false;
    try {
        const nlohmann::json collection = {{"type", "FeatureCollection"},
                                           {"features", nlohmann::json::array({hit.feature})}};
        written = writeFile(selected, collection.dump()) &&
                  writeFile(*work / "photon-search.json", *photonResponse);
    } catch (const nlohmann::json::exception&) {
        written = false;
    }
    if (!written) {
        removeFolder(*work);
        setStatus(QLLocal("Das Suchergebnis konnte nicht für den Import gespeichert werden."), true);
        return;
    }
    // Named from the slug of the hit name, the local time stamp and six hex characters, under
    // Ortsdaten. The folder itself is left for the importer to create through --output.
    job->packageFolder = *support / "Ortsdaten" /
                         fill("%@-%@-%@", {QLSlug(hit.name), localTimeStamp(), uuidPrefix(6)});
    job->log = *work / "import.log";
    job->logFile = createLog(job->log);
    if (!job->logFile.valid()) {
        removeFolder(*work);
        setStatus(QLLocal("Das Importprotokoll konnte nicht angelegt werden."), true);
        return;
    }

    // An out-of-range radius index falls back to index 1, so radius 7 gives --radius-km 0.8.
    const int radius = controls.radius >= 0 && controls.radius < 4 ? controls.radius : 1;
    job->command.program = settings_.importer;
    job->command.arguments = {"--fetch",       "--place",         *searchedQuery,
                              "--geocoder-input", selected.string(), "--result-index",
                              "1",             "--radius-km",     kRadii[radius],
                              "--output",      job->packageFolder.string()};
    // Endpoint choice 0 uses the importer's --osm-api option; any other choice passes the checked
    // endpoint field.
    if (controls.endpoint == 0) {
        job->command.arguments.push_back("--osm-api");
    } else {
        job->command.arguments.push_back("--endpoint");
        job->command.arguments.push_back(endpoint);
    }
    job->command.arguments.push_back("--3d");
    job->command.workingDirectory = work->string();
    job->command.standardOutput = job->logFile.get();
    job->command.standardError = job->logFile.get();
    job->photonResponse = *photonResponse;
    // Copied into the finished package by placeOutcome. selected_result is the 1-based row, so row
    // 2 is recorded as 3.
    job->choice = {{"cli_result_index", 1},
                   {"endpoint", endpoint},
                   {"name", hit.name},
                   {"query", *searchedQuery},
                   {"radius_km", kRadii[radius]},
                   {"selected_feature_input", "geocoder.json"},
                   {"selected_result", row + 1},
                   {"source", QLLocal(endpointTitle(controls.endpoint))}};
    setStatus(QLLocal("Ortsdaten, Gebäude und Gelände werden für Quorlam 3D geladen. Das kann "
                      "etwas dauern …"),
              false);
    launch(job);
}

}  // namespace qlsearch
