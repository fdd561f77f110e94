/*
 * Prepares and starts a route import from the chosen stations. calculateRoute validates the
 * station count, the routing address and the importer, then creates the Routen folder and a
 * temporary work folder. It writes the trimmed station names and coordinates to stations.json and
 * reserves a fresh package path and log. It then builds the importer command with the travel-mode
 * flags and calls launch. Any failure after the work folder exists removes that folder and reports
 * a status through fail.
 */
#include <nlohmann/json.hpp>

#include "job_files.hpp"
#include "job.hpp"
#include "ql/route_import_mode_arguments.hpp"
#include "qlsearch/address.hpp"
#include "qlsearch/local.hpp"
#include "qlsearch/slug.hpp"
#include "qlsearch/text.hpp"

namespace qlsearch {
namespace {

// Inclusive bounds on how many stations a route takes.
constexpr size_t kMinStations = 2;
constexpr size_t kMaxStations = 32;
// Longest allowed trimmed station name, in the units utf16Length counts.
constexpr size_t kStationNameLimit = 200;

}  // namespace

void QLImportApp::calculateRoute() {
    if (importing || searching) return;
    if (stations.size() < kMinStations || stations.size() > kMaxStations) {
        setStatus(QLLocal("Wähle zwei bis 32 Stationen aus den Suchergebnissen aus."), true);
        return;
    }
    const std::string routing = trimmed(controls.routeEndpointField);
    if (!isHttpsAddress(routing, true)) {
        setStatus(QLLocal("Der Routingdienst braucht eine gültige HTTPS-Adresse ohne Zugangsdaten, "
                          "Suchparameter oder Fragment."),
                  true);
        return;
    }
    if (!isExecutableFile(settings_.importer)) {
        setStatus(QLLocal("Der Routenimport fehlt im Quorlam-Paket. Bitte das vollständige Plugin "
                          "installieren."),
                  true);
        return;
    }
    const std::optional<std::filesystem::path> support = QLSupportFolder();
    std::error_code error;
    if (!support || (std::filesystem::create_directories(*support / "Routen", error), error)) {
        setStatus(QLLocal("Der Ordner für gespeicherte Routen konnte nicht angelegt werden."), true);
        return;
    }
    const std::optional<std::filesystem::path> work =
        makeWorkFolder(settings_.temporaryFolder, "Quorlam-Route-");
    if (!work) {
        setStatus(QLLocal("Der temporäre Routenordner konnte nicht angelegt werden."), true);
        return;
    }
    // Every failure after the work folder exists goes through here, so the folder is removed
    // before returning.
    auto fail = [&](const char* message) {
        removeFolder(*work);
        setStatus(QLLocal(message), true);
    };
    std::vector<std::string> names;
    for (const Station& station : stations) {
        std::string name = trimmed(station.name);
        // One empty or over-long name rejects the whole route. Trimmed names are kept in station
        // order for the file and the folder name.
        if (name.empty() || utf16Length(name) > kStationNameLimit) {
            fail("Ein Stationsname ist zu lang. Wähle einen eindeutig benannten Ort oder eine "
                 "Adresse aus.");
            return;
        }
        names.push_back(std::move(name));
    }
    const std::filesystem::path stationsFile = *work / "stations.json";
    bool written = false;
    try {
        nlohmann::json list = nlohmann::json::array();
        for (size_t i = 0; i < stations.size(); ++i)
            list.push_back({{"name", names[i]}, {"lon", stations[i].lon}, {"lat", stations[i].lat}});
        written = writeFile(stationsFile, nlohmann::json{{"stations", list}}.dump(2));
    } catch (const nlohmann::json::exception&) {
        written = false;
    }
    if (!written) {
        fail("Die ausgewählten Stationen konnten nicht vorbereitet werden.");
        return;
    }
    auto job = std::make_shared<Job>();
    job->route = true;
    job->supportFolder = *support;
    job->workFolder = *work;
    // Named from the slug of the first and last station names joined by a dash, the time stamp and
    // eight hex characters. For stations Berlin to Hamburg the slug comes from Berlin-Hamburg.
    job->packageFolder =
        *support / "Routen" /
        fill("%@-%@-%@", {QLSlug(fill("%@-%@", {names.front(), names.back()})), localTimeStamp(),
                          uuidPrefix(8)});
    job->log = *work / "route.log";
    // The package path must not exist, even as a dangling link. Only then, by short-circuit, is
    // the log created.
    if (std::filesystem::symlink_status(job->packageFolder, error).type() !=
            std::filesystem::file_type::not_found ||
        !(job->logFile = createLog(job->log)).valid()) {
        fail("Der neue Routenordner konnte nicht vorbereitet werden.");
        return;
    }

    job->command.program = settings_.importer;
    job->command.arguments = {"--route",  "--stations", stationsFile.string(),
                              "--output", job->packageFolder.string(), "--endpoint",
                              routing};
    // The travel-mode flags from the shared helper follow the fixed arguments.
    for (std::string& argument : ql::routeImportModeArguments(true, controls.travel, true))
        job->command.arguments.push_back(std::move(argument));
    job->command.workingDirectory = work->string();
    job->command.standardOutput = job->logFile.get();
    job->command.standardError = job->logFile.get();
    // Travel values 1 and 2 have their own wording; any other value uses the road text.
    const char* status =
        controls.travel == 1
            ? "Gleisverlauf, Gebäude und Gelände werden für Quorlam 3D geladen. Lange Strecken "
              "brauchen einige Minuten …"
        : controls.travel == 2
            ? "Flugbogen, Gebäude und Gelände werden für Quorlam 3D geladen. Lange Strecken "
              "brauchen einige Minuten …"
            : "Route, Gebäude und Gelände werden für Quorlam 3D geladen. Lange Strecken brauchen "
              "einige Minuten …";
    setStatus(QLLocal(status), false);
    launch(job);
}

}  // namespace qlsearch
