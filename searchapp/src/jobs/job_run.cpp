/*
 * Runs an import job's importer process and turns its exit into the app's final state. launch
 * records the job as current, starts the command, and registers an exit handler that runs on the
 * process's waiter thread. That handler decides the outcome from the cancel flag, the exit status
 * and the files the importer left in the package folder; it also writes the plugin receipt, keeps
 * a copy of the log and removes the work folder. It then posts complete to the main queue, which
 * updates the completed package, status and alerts only if the job is still current. download and
 * calculateRoute build the Job and call launch last.
 */
#include "job_files.hpp"
#include "job.hpp"
#include "qlsearch/local.hpp"
#include "qlsearch/log_digest.hpp"
#include "qlsearch/text.hpp"
#include "qlui/family_folder.hpp"
#include "qlui/receipt.hpp"

namespace qlsearch {
namespace {

namespace fs = std::filesystem;

// Counts any existing entry of any type; an error during the check counts as absent.
bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// What the exit handler hands to complete: whether the package is usable and the status text shown
// to the user.
struct Outcome {
    bool success = false;
    std::string message;
};

// Success needs a zero exit plus origin.qld and quorlam3d.json in the package. The success message
// differs depending on whether the receipt pointing at origin.qld could be stored.
Outcome placeOutcome(const QLImportApp::Job& job, const std::string& home,
                     const proc::ExitStatus& status) {
    const fs::path& package = job.packageFolder;
    if (status.success() && isFile(package / "origin.qld") && isFile(package / "quorlam3d.json")) {
        writeFile(package / "photon-search.json", job.photonResponse);
        // Failures writing these two copies are ignored. dump can throw on strings that aren't
        // valid UTF-8, which only drops import-choice.json.
        try {
            writeFile(package / "import-choice.json", job.choice.dump(2));
        } catch (const nlohmann::json::exception&) {
        }
        const bool receipt =
            qlui::writeReceipt(home, qlui::kPlaceReceipt, (package / "origin.qld").string());
        return {true, receipt ? QLLocal("Quorlam-3D-Paket fertig – im Plugin »Letzten Import "
                                        "laden« wählen.")
                              : QLLocal("Ortsdaten sind fertig. Die Verbindung zu Resolve konnte "
                                        "nicht gespeichert werden. Öffne den Ordner und wähle "
                                        "origin.qld im Plugin.")};
    }
    // On failure the importer's log is condensed into a short reason; an empty digest falls back
    // to generic advice.
    const std::string digest = placeLogDigest(job.log);
    if (digest.empty())
        return {false, QLLocal("Die Ortsdaten konnten nicht geladen werden. Prüfe Verbindung und "
                               "Datendienst oder wähle einen kleineren Umkreis.")};
    return {false, fill(QLLocal("Download fehlgeschlagen: %@\nVersuche einen kleineren Umkreis "
                                "oder einen anderen Datendienst."),
                        {digest})};
}

// Success needs a zero exit plus the route, the stations and both basemap files. The receipt
// points at route.qld so the plugin can find the package.
Outcome routeOutcome(const QLImportApp::Job& job, const std::string& home,
                     const proc::ExitStatus& status) {
    const fs::path& package = job.packageFolder;
    if (status.success() && isFile(package / "route.qld") && isFile(package / "stations.qld") &&
        isFile(package / "basemap" / "origin.qld") &&
        isFile(package / "basemap" / "quorlam3d.json")) {
        const bool receipt =
            qlui::writeReceipt(home, qlui::kRouteReceipt, (package / "route.qld").string());
        return {true, receipt ? QLLocal("Quorlam-3D-Paket fertig: Route, Gebäude und Gelände – im "
                                        "Plugin »Letzten Import laden« wählen. Das Paket rendert "
                                        "offline.")
                              : QLLocal("Das Paket ist gespeichert. Öffne den Ordner und wähle "
                                        "route.qld im Plugin; die Verbindung zu Resolve konnte "
                                        "nicht gespeichert werden.")};
    }
    const std::string digest = routeLogDigest(job.log);
    if (digest.empty())
        return {false, QLLocal("Das Quorlam-3D-Paket konnte nicht vollständig geladen werden. "
                               "Prüfe Internet und Stationen; für sehr lange Strecken kürzere "
                               "Abschnitte berechnen.")};
    return {false, fill(QLLocal("Berechnung fehlgeschlagen: %@"), {digest})};
}

}  // namespace

// Gives no folder without a home. Only the family folder is created here; callers create the
// subfolders they need below the returned path.
std::optional<fs::path> QLImportApp::QLSupportFolder() const {
    if (settings_.home.empty()) return std::nullopt;
    const fs::path family = qlui::familyFolder(settings_.home);
    std::error_code error;
    fs::create_directories(family, error);
    if (error) return std::nullopt;
    return family / QLLocal("Quorlam 3D");
}

// Resets the cancel flag and any earlier completed package before starting. The job stays current
// until complete or the start failure below clears it.
void QLImportApp::launch(const std::shared_ptr<Job>& job) {
    cancelRequested = false;
    importing = true;
    currentJob_ = job;
    completedDirectory.reset();
    completedFilename.reset();
    view_.updateControls();

    // The termination handler runs on the process's waiter thread: it holds the app weakly,
    // touches files and the atomic flag only, and hands the rest to the main queue.
    std::weak_ptr<QLImportApp> weak = weak_from_this();
    MainQueue* queue = &queue_;
    const std::string home = settings_.home;
    auto onExit = [weak, queue, job, home](const proc::ExitStatus& status) {
        // With the app gone there is nobody to report to, so the result counts as cancelled and
        // the file checks are skipped.
        bool cancelled = true;
        if (auto app = weak.lock()) cancelled = app->cancelRequested.load();
        Outcome outcome;
        if (cancelled) {
            outcome.message =
                job->route ? QLLocal("Routenberechnung abgebrochen. Deine Stationen bleiben "
                                     "erhalten.")
                           : QLLocal("Import abgebrochen. Du kannst einen anderen Ort oder "
                                     "Umkreis wählen.");
        } else {
            outcome = job->route ? routeOutcome(*job, home, status) : placeOutcome(*job, home, status);
        }
        // The log lives inside the work folder, so it must be copied out before the folder is
        // removed.
        keepLog(job->supportFolder, job->log);
        removeFolder(job->workFolder);
        // Only copies cross to the main queue. complete runs there and drops the result if another
        // job has become current meanwhile.
        queue->post([weak, job, outcome, cancelled] {
            if (auto app = weak.lock()) app->complete(job, outcome.success, cancelled, outcome.message);
        });
    };
    std::string error;
    std::unique_ptr<proc::Process> process = proc::Process::start(job->command, onExit, &error);
    // The child holds its own copy of the log now.
    job->logFile.reset();
    // No exit handler will run after a failed start, so the work folder and the busy state are
    // cleared here.
    if (!process) {
        removeFolder(job->workFolder);
        currentJob_ = nullptr;
        importing = false;
        if (job->route)
            setStatus(QLLocal("Die mitgelieferte Routenberechnung konnte nicht starten. Bitte das "
                              "vollständige Plugin installieren."),
                      true);
        else
            setStatus(fill(QLLocal("Der mitgelieferte Ortsimport konnte nicht starten: %@"),
                           {error.empty() ? QLLocal("Unbekannter Startfehler") : error}),
                      true);
        view_.updateControls();
        return;
    }
    importTask = std::move(process);
}

// Ignores results for any job that isn't current. A failure that wasn't a cancel is flagged as an
// error in the status line.
void QLImportApp::complete(const std::shared_ptr<Job>& job, bool success, bool cancelled,
                           const std::string& message) {
    if (currentJob_ != job) return;
    currentJob_ = nullptr;
    importing = false;
    importTask = nullptr;
    if (success) {
        completedDirectory = job->packageFolder;
        completedFilename = job->route ? "route.qld" : "origin.qld";
    } else {
        completedDirectory.reset();
        completedFilename.reset();
    }
    setStatus(message, !success && !cancelled);
    view_.updateControls();
    // While the app waits to quit, answering that request replaces the failure alert.
    if (terminationPending) {
        view_.replyToTermination(true);
    } else if (!success && !cancelled) {
        view_.showFailureAlert(job->route ? QLLocal("Route konnte nicht berechnet werden")
                                          : QLLocal("Ortsdaten konnten nicht geladen werden"),
                               message);
    }
}

}  // namespace qlsearch
