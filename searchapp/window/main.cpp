#include <curl/curl.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "qlui/preferences.hpp"
#include "qlwindow/launch.hpp"
#include "qlwindow/search_window.hpp"

int main(int argc, char** argv) {
    // libcurl's global set-up is not thread-safe: before any request thread exists.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    int status = 0;
    {
        QApplication application(argc, argv);
        // A quit with a job running waits for the job; closing the window alone ends nothing.
        application.setQuitOnLastWindowClosed(false);
        qlwindow::applyDarkAppearance(application);
        qlui::persistInitialLanguage(1);

        const std::vector<std::string> arguments(argv + 1, argv + argc);
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        qlwindow::SearchWindow window(qlsearch::Settings::fromEnvironment(self.parent_path()),
                                      qlwindow::routeModeRequested(arguments),
                                      qlwindow::desktopFolderRevealer());
        QObject::connect(&application, &QApplication::aboutToQuit,
                         [&window] { window.app().applicationWillTerminate(); });
        window.show();
        window.raise();
        window.activateWindow();
        status = application.exec();
    }
    curl_global_cleanup();
    return status;
}
