#pragma once

#include "qlinstall/records.hpp"
#include "qlinstall/user_environment.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qlinstall {

inline constexpr const char* kBundleName = "Quorlam3D.ofx.bundle";
// Prefix of the environment file's name, the same as the plug-in's identifier.
inline constexpr const char* kAgentPrefix = "de.quorlam.quorlam3d";
inline constexpr const char* kSearchPathVariable = "OFX_PLUGIN_PATH";

// What the installation takes from the machine beyond its home folder.
struct InstallContext {
    // Per-user data folder: the bundle goes to OFX/Plugins below it, backups to
    // <name>/Installer-Backups.
    std::filesystem::path dataHome;
    // A system-wide copy there blocks the installation (not looked at in test mode).
    std::filesystem::path systemCopy = "/usr/OFX/Plugins/Quorlam3D.ofx.bundle";
    // OFX_PLUGIN_PATH of the installer's own environment.
    std::optional<std::string> ownSearchPath;
    // Never used in test mode.
    UserEnvironment* userEnvironment = nullptr;
};

// The folders of OFX_PLUGIN_PATH in order of first appearance, without duplicates.
struct SearchPath {
    std::vector<std::string> entries;

    // Splits at ":", drops empty pieces and appends the pieces not yet present.
    void addEntries(const std::string& value);
    std::string joined() const;
};

std::filesystem::path backupsFolder(const std::filesystem::path& dataHome, const Product& product);
std::filesystem::path environmentFile(const std::filesystem::path& home);

// Installs the verified bundle below `payload` for the user; returns the record that is also
// written as INSTALLATION.json into the run's backup folder.
nlohmann::json install(const Product& product, const std::filesystem::path& payload,
                       const std::filesystem::path& temp, const std::filesystem::path& home,
                       bool testing, const InstallContext& context);

// An exclusive lock on a product's Installer-Backups folder for the whole installing run;
// raises "Ein anderer Installer läuft gerade. Bitte warten, bis er fertig ist." when another
// run holds it.
class RunLock {
public:
    explicit RunLock(const std::filesystem::path& backups);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace qlinstall
