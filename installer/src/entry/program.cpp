/*
 * Wires the real platform into Installer and returns its exit status. It sets the resource folder,
 * drops the program name from argv and supplies the systemd user environment and the Qt dialogs
 * through lambdas that capture locals by reference. The QApplication is built only when a dialog
 * is first asked for, so verify and test runs need no graphical session.
 */
#include "qlinstall/program.hpp"

#include "qlinstall/install_error.hpp"
#include "qlinstall/installer.hpp"
#include "qlinstall/qt_dialogs.hpp"
#include "qlinstall/system.hpp"

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace qlinstall {

namespace {

// A non-empty value in any one of the three variables counts as a display.
bool displayAvailable() {
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace

std::filesystem::path resourcesBesideExecutable() {
    // Resolves the running binary through /proc/self/exe, so a launcher reached through a symlink
    // still finds the Resources folder beside the real executable.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Resources";
}

int programMain(int argc, char** argv, const std::filesystem::path& resourceFolder) {
    setResource(resourceFolder);
    // With argc 0 the vector is empty; otherwise the program name is skipped.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

    std::unique_ptr<QApplication> application;
    std::unique_ptr<QtDialogs> dialogs;
    SystemdUserEnvironment environment;

    InstallerPlatform platform = systemPlatform();
    // Both lambdas capture locals by reference; they stay valid because run is called and finishes
    // inside this function.
    platform.userEnvironment = [&]() -> UserEnvironment& { return environment; };
    platform.dialogs = [&]() -> Dialogs& {
        if (!dialogs) {
            // Qt would abort without a display; the run reports it instead.
            if (!displayAvailable()) throw fail("Keine grafische Oberfläche gefunden.");
            // QApplication keeps a reference to argc, which is this function's parameter and
            // outlives the application because both end with this call.
            application = std::make_unique<QApplication>(argc, argv);
            dialogs = std::make_unique<QtDialogs>();
        }
        return *dialogs;
    };
    return Installer(std::move(platform)).run(arguments);
}

}  // namespace qlinstall
