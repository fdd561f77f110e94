/*
 * Installs the plugin bundle and the environment.d file as one transaction backed up into a
 * timestamped folder, and then, outside test runs, activates the search path in the systemd user
 * environment. The search path merges the current user value, OFX_PLUGIN_PATH and the value from
 * the previous environment file, and ends with the new OFX folder. Other entries that already hold
 * the bundle make a normal run refuse. A failure rolls the files back, and after activation it
 * also restores the previous environment value. The result JSON is returned and recorded in the
 * backup folder.
 */
#include "qlinstall/install.hpp"

#include "qlinstall/checkpoint.hpp"
#include "qlinstall/environment_file.hpp"
#include "qlinstall/install_error.hpp"
#include "qlinstall/paths.hpp"
#include "qlinstall/system.hpp"
#include "qlinstall/transaction.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

namespace qlinstall {

namespace fs = std::filesystem;

namespace {

// Strips ASCII whitespace at both ends; an all-space text gives "".
std::string trimmed(const std::string& text) {
    const char* const space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The search path that the previous installation wrote; anything unreadable counts as none.
std::optional<std::string> oldEnvironmentValue(const fs::path& file) {
    // A missing file gives nullopt, and the catch-all turns any read error into nullopt, so a
    // broken earlier file never stops the install.
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) return std::nullopt;
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        return searchPathFromEnvironmentFile(text);
    } catch (...) {
        return std::nullopt;
    }
}

std::string environmentFileName() { return std::string(kAgentPrefix) + ".ofxpath.conf"; }

}  // namespace

// Example: dataHome "/h/.local/share" gives "/h/.local/share/<product name>/Installer-Backups".
fs::path backupsFolder(const fs::path& dataHome, const Product& product) {
    return dataHome / product.name / "Installer-Backups";
}

// Built from home rather than dataHome, so in test runs it follows the test folder.
fs::path environmentFile(const fs::path& home) {
    return home / ".config" / "environment.d" / environmentFileName();
}

nlohmann::json install(const Product& product, const fs::path& payload, const fs::path& temp,
                       const fs::path& home, bool testing, const InstallContext& context) {
    // The name becomes part of the backup path on the next line, so it is checked here as well.
    checkProductName(product);
    const fs::path backup = backupsFolder(context.dataHome, product) / timestamp();
    // The transaction records each replacement, with backups under backup, so that rollback can
    // undo it.
    Transaction transaction(backup);

    const fs::path agent = environmentFile(home);
    nlohmann::json result = {{"product", product.name},
                             {"version", product.version},
                             {"testHome", testing},
                             {"backupDirectory", backup.string()}};
    // Declared before both try blocks so that recover and the second phase can see what the first
    // phase computed.
    std::string previous;
    SearchPath search;
    std::string joined;

    // Undoes the recorded changes and raises the error that started it, or the message for
    // destinations that could not be restored.
    const auto recover = [&](std::exception_ptr error, bool putEnvironmentBack) {
        const std::vector<std::string> failed = transaction.rollback();
        // The environment is put back only after a failure past activation, never in test runs; an
        // empty earlier value means the variable is unset. Errors here are swallowed, so the
        // original error or the restore message is still raised.
        if (putEnvironmentBack && !testing) {
            try {
                if (!previous.empty()) {
                    context.userEnvironment->set(kSearchPathVariable, previous);
                } else {
                    context.userEnvironment->unset(kSearchPathVariable);
                }
            } catch (...) {
            }
        }
        // If every destination was restored, the original exception is raised again; otherwise the
        // message points the user to the backup.
        if (failed.empty()) std::rethrow_exception(error);
        throw fail(
            "Installation abgebrochen. Einige Dateien konnten nicht automatisch wiederhergestellt "
            "werden. Die Sicherung liegt hier: " +
            backup.string());
    };

    const fs::path ofx = context.dataHome / "OFX" / "Plugins";
    const fs::path destination = ofx / kBundleName;
    try {
        if (product.id != "quorlam3d") throw fail("Unbekanntes Produkt.");

        if (!testing) {
            // The trimmed earlier value is kept so that recover can restore it; whitespace alone
            // counts as no value.
            previous = trimmed(context.userEnvironment->get(kSearchPathVariable).value_or(""));
            search.addEntries(previous);
            search.addEntries(context.ownSearchPath.value_or(""));
            if (qlinstall::exists(context.systemCopy)) {
                throw fail(
                    "Es gibt bereits eine Quorlam-3D-Kopie unter /usr/OFX/Plugins. Dieser "
                    "Benutzer-Installer legt keine zweite aktive Kopie daneben an. Bitte die "
                    "bestehende Installation zuerst sichern und ihre Verwendung klären.");
            }
        }
        // Read in test runs too, from the test folder's environment file.
        if (const std::optional<std::string> old = oldEnvironmentValue(agent)) {
            search.addEntries(*old);
        }
        if (!testing) {
            // Any search entry that holds the bundle, other than the destination itself, stops the
            // install; the destination is allowed, so installing again over an earlier install
            // works.
            const std::string target = canonicalPath(destination);
            for (const std::string& entry : search.entries) {
                const fs::path candidate = fs::path(expand(entry, home)) / kBundleName;
                if (qlinstall::exists(candidate) && canonicalPath(candidate) != target) {
                    throw fail(
                        "Ein anderer OFX-Suchordner enthält bereits Quorlam 3D. Bitte nur eine "
                        "aktive Quorlam-3D-Kopie behalten und die bisherige Installation sichern.");
                }
            }
        }
        // addEntries skips duplicates, so a folder already on the path keeps its place and
        // installing again does not lengthen it: "/a:/b" plus "/b" stays "/a:/b".
        search.addEntries(ofx.string());
        joined = search.joined();

        const fs::path freshAgent = temp / "new-environment.conf";
        // The file is written in temp first and then moved into place by the transaction.
        writeTemp(environmentFileText(joined), freshAgent, 0644);

        // Items a killed run left beside the destinations.
        clearStaging(ofx);
        clearStaging(agent.parent_path());
        transaction.replace(payload / kBundleName, destination, kBundleName, std::nullopt);
        transaction.replace(freshAgent, agent, environmentFileName(), 0644);
    } catch (...) {
        // Nothing in the user environment has changed yet, so only the files are rolled back.
        recover(std::current_exception(), false);
    }

    try {
        if (!testing) {
            checkpoint("activate");
            // Activation comes only after both files are in place.
            context.userEnvironment->set(kSearchPathVariable, joined);
        }
        result["plugin"] = destination.string();
        result["launchAgent"] = agent.string();
        result["existingSearchPathsPreserved"] = true;
        checkpoint("record");
        // The record is written last; if writing it fails, the files and the environment are
        // rolled back.
        writeTemp(jsonData(result), backup / "INSTALLATION.json", 0644);
    } catch (...) {
        recover(std::current_exception(), true);
    }
    return result;
}

}  // namespace qlinstall
