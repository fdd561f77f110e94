/*
 * Runs the installer in one of three modes picked from the arguments: no arguments shows dialogs,
 * "--verify-payload" only checks the payload and prints a JSON record, and "--test-home <folder>"
 * installs into a marked test folder and prints the result as JSON. main reads product.json,
 * checks the home folder and product name, and in every mode except Verify it takes a run lock in
 * the backups folder. It then verifies the payload into a private temp folder and hands off to
 * install. run wraps main and turns any exception into an alert or a line on standard error with
 * status 1. systemPlatform fills the platform from environment variables, with fallbacks.
 */
#include "qlinstall/installer.hpp"

#include "qlinstall/host_check.hpp"
#include "qlinstall/install.hpp"
#include "qlinstall/install_error.hpp"
#include "qlinstall/paths.hpp"
#include "qlinstall/payload.hpp"
#include "qlinstall/private_folder.hpp"
#include "qlinstall/records.hpp"
#include "qlinstall/system.hpp"

#include <cstdlib>
#include <iostream>
#include <pwd.h>
#include <unistd.h>

namespace qlinstall {

namespace fs = std::filesystem;

namespace {

// Dialog is the interactive run, Verify only checks the payload, and Test installs below a marked
// folder without dialogs and without the user environment.
enum class Mode { Dialog, Verify, Test };

const char* const kTestFolderMessage =
    "Der Test benötigt einen getrennten, ausdrücklich markierten Testordner.";

// Returns nullopt only when the variable is unset; a set but empty variable comes back as an empty
// string, which the callers then reject or keep as they need.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// Only a non-empty value that starts with '/' passes; "relative/dir", "" and an unset variable all
// fail, so callers fall back to their defaults.
bool absoluteVariable(const std::optional<std::string>& value) {
    return value && !value->empty() && value->front() == '/';
}

}  // namespace

void Installer::main(const std::vector<std::string>& arguments) {
    // The product description is read before the arguments are checked, so every run, even one
    // with a bad command line, fails first if product.json cannot be decoded.
    const Product product = decodeProduct(resource() / "product.json");

    Mode mode;
    // Any other count or spelling, such as "--test-home" with no folder or with a third argument,
    // ends in the usage error.
    if (arguments.empty()) {
        mode = Mode::Dialog;
    } else if (arguments.size() == 1 && arguments[0] == "--verify-payload") {
        mode = Mode::Verify;
    } else if (arguments.size() == 2 && arguments[0] == "--test-home") {
        mode = Mode::Test;
    } else {
        throw fail("Unterstützt: --verify-payload oder --test-home <markierter Testordner>.");
    }

    fs::path home = platform_.realHome;
    if (mode == Mode::Test) {
        // The folder is made absolute and normalised, then trailing slashes are stripped, so
        // "/tmp/t/" becomes "/tmp/t"; the size check keeps a lone "/".
        home = fs::absolute(fs::path(arguments[1])).lexically_normal();
        std::string text = home.string();
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        home = text;
        if (text.empty() || text.front() != '/') throw fail(kTestFolderMessage);
        // The test folder is compared with the real home through canonicalPath, and it must also
        // carry the marker file, so a test run cannot write into the real home.
        if (canonicalPath(home) == canonicalPath(platform_.realHome)) {
            throw fail(kTestFolderMessage);
        }
        if (!qlinstall::exists(home / kTestHomeMarker)) throw fail(kTestFolderMessage);
    }

    // The name becomes a folder: refused before anything is made.
    if (mode != Mode::Verify) checkProductName(product);

    if (mode == Mode::Dialog) {
        // Any running host stops the dialog run before anything is created; main returns normally,
        // so run still reports status 0.
        if (!platform_.hosts().empty()) {
            platform_.dialogs().alert("Resolve bitte beenden",
                                      "Beende DaVinci Resolve regulär und öffne den Installer "
                                      "danach erneut. Es wurden keine Dateien installiert.");
            return;
        }
        const bool confirmed = platform_.dialogs().alert(
            product.name + " " + product.version + " installieren",
            product.message +
                "\n\nVorhandene Dateien werden gesichert. Deine Einstellungen und eigenen Daten "
                "bleiben erhalten. Der Installer benötigt keine Administratorrechte.",
            true);
        // Declining the confirmation also returns with status 0 and nothing written.
        if (!confirmed) return;
    }

    fs::path dataHome;
    std::optional<RunLock> lock;
    // A verify run needs neither a data folder nor the lock.
    if (mode != Mode::Verify) {
        if (mode == Mode::Test) {
            // Test runs always use the test folder's .local/share and ignore XDG_DATA_HOME, so
            // nothing lands in the real data folder.
            dataHome = home / ".local" / "share";
        } else if (absoluteVariable(platform_.xdgDataHome)) {
            dataHome = *platform_.xdgDataHome;
        } else {
            dataHome = home / ".local" / "share";
        }
        // Held from before verification to the end, so two runs never interleave.
        const fs::path backups = backupsFolder(dataHome, product);
        // The backups folder must exist before RunLock opens it as a directory.
        makeDir(backups, true);
        // The optional keeps the lock alive until main returns, whichever way it returns.
        lock.emplace(backups);
    }

    // Locked while the run lives and removed when it ends, however it ends; a killed run's
    // folder is left unlocked and goes with the next run.
    const PrivateFolder temp(platform_.tempBase);
    removeLeftoverFolders(platform_.tempBase);
    // root is the verified, unpacked payload inside temp; install copies the bundle from there.
    const fs::path root = verifyPayload(product, temp.path());

    if (mode == Mode::Verify) {
        // The record repeats the expected payload hash from product.json, and the run then ends
        // without creating data or backup folders.
        const nlohmann::json record = {{"verified", true},
                                       {"product", product.name},
                                       {"version", product.version},
                                       {"payloadSHA256", product.payloadSHA256}};
        *platform_.out << jsonData(record) << "\n" << std::flush;
        return;
    }

    InstallContext context;
    context.dataHome = dataHome;
    context.systemCopy = platform_.systemCopy;
    context.ownSearchPath = platform_.ownSearchPath;
    // Only dialog runs get the user environment; test runs leave it unset, and install's testing
    // flag keeps it from being used.
    if (mode == Mode::Dialog) context.userEnvironment = &platform_.userEnvironment();
    const nlohmann::json result =
        install(product, root, temp.path(), home, mode == Mode::Test, context);

    if (mode == Mode::Test) {
        *platform_.out << jsonData(result) << "\n" << std::flush;
        return;
    }
    // backupDirectory is always set by install, so at() finds it on a successful run.
    platform_.dialogs().alert(
        product.name + " ist installiert",
        "Resolve neu starten. Unter Effects → Generators → Quorlam den Eintrag Quorlam 3D auf "
        "die Timeline ziehen. In Fusion ist Quorlam 3D ebenfalls verfügbar.\n\n"
        "Plugin, Beispielkarte, Schriften, eigenes Suchfenster und Importlaufzeit sind "
        "enthalten. Für neue Orte und Routen ist Internet erforderlich. Eigene Routen und das "
        "2D-Plugin wurden nicht verändert.\n\nSicherung: " +
            result.at("backupDirectory").get<std::string>());
}

// Returns 0 when main returns, even after a refusal or a cancel, and 1 for any exception. The
// error alert is tried only in dialog runs (no arguments); if getting the dialogs or showing the
// alert throws, as it does without a display, the description goes to standard error instead.
// Verify and test runs always report on standard error.
int Installer::run(const std::vector<std::string>& arguments) {
    try {
        main(arguments);
        return 0;
    } catch (...) {
        const std::string description = describe(std::current_exception());
        bool shown = false;
        if (arguments.empty()) {
            try {
                platform_.dialogs().alert("Installation abgebrochen", description);
                shown = true;
            } catch (...) {
                // No graphical session: the line on standard error is all that is left.
            }
        }
        if (!shown) *platform_.err << "Installation abgebrochen: " << description << "\n";
        return 1;
    }
}

// HOME is used if it is absolute, otherwise the password entry's home folder for the real user ID,
// otherwise "/". TMPDIR must be absolute, otherwise "/tmp" is used. XDG_DATA_HOME and
// OFX_PLUGIN_PATH are stored as they are and checked where they are used. dialogs and
// userEnvironment are left unset here for the caller to supply.
InstallerPlatform systemPlatform() {
    InstallerPlatform p;
    const std::optional<std::string> home = variable("HOME");
    if (absoluteVariable(home)) {
        p.realHome = *home;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        p.realHome = entry->pw_dir;
    } else {
        p.realHome = "/";
    }
    const std::optional<std::string> tmp = variable("TMPDIR");
    p.tempBase = absoluteVariable(tmp) ? fs::path(*tmp) : fs::path("/tmp");
    p.xdgDataHome = variable("XDG_DATA_HOME");
    p.ownSearchPath = variable("OFX_PLUGIN_PATH");
    p.hosts = runningHosts;
    p.out = &std::cout;
    p.err = &std::cerr;
    return p;
}

}  // namespace qlinstall
