#pragma once

#include "qlinstall/dialogs.hpp"
#include "qlinstall/user_environment.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qlinstall {

// What a run takes from the machine; the program fills it from the real one, tests with
// folders and fakes of their own.
struct InstallerPlatform {
    std::filesystem::path realHome;
    std::filesystem::path tempBase;
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> ownSearchPath;
    std::filesystem::path systemCopy = "/usr/OFX/Plugins/Quorlam3D.ofx.bundle";
    std::function<UserEnvironment&()> userEnvironment;
    // Asked for only in dialog mode, so only that mode opens a graphical session.
    std::function<Dialogs&()> dialogs;
    std::function<std::vector<pid_t>()> hosts;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
};

inline constexpr const char* kTestHomeMarker = ".NIMBREL-INSTALLER-TEST-HOME";

class Installer {
public:
    explicit Installer(InstallerPlatform platform) : platform_(std::move(platform)) {}

    // One run; raises whatever error ends it.
    void main(const std::vector<std::string>& arguments);

    // The run with its closing: the alert or the line on standard error; the exit status.
    int run(const std::vector<std::string>& arguments);

private:
    InstallerPlatform platform_;
};

// The machine's own values: $HOME (or the password entry), $TMPDIR, $XDG_DATA_HOME,
// $OFX_PLUGIN_PATH, /proc, std::cout and std::cerr.
InstallerPlatform systemPlatform();

}  // namespace qlinstall
