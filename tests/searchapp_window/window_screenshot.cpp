// Shows the route-mode window on a private Xvfb server after a search, three stations and a
// finished job, and writes what the X server shows as a PNG for a person to look at.
//   window_screenshot <output.png>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "proc/process.hpp"
#include "proc/unique_fd.hpp"
#include "qlwindow/launch.hpp"
#include "window_fixture.hpp"

namespace {

using namespace std::chrono_literals;

// Starts Xvfb on a free display that it picks itself, reachable only through its local socket.
std::unique_ptr<proc::Process> startXvfb(std::string* display) {
    int ends[2];
    // O_CLOEXEC keeps the pipe out of other children; Xvfb gets the write end as its standard
    // output, where -displayfd 1 makes it write the display number it picked, ended by a newline.
    if (pipe2(ends, O_CLOEXEC) != 0) return nullptr;
    proc::UniqueFd readEnd(ends[0]);
    proc::UniqueFd writeEnd(ends[1]);
    proc::Command command;
    command.program = "/usr/bin/Xvfb";
    command.arguments = {"-displayfd", "1", "-nolisten",   "tcp",
                         "-screen",    "0", "1100x900x24", "-noreset"};
    command.standardOutput = writeEnd.get();
    std::string error;
    auto server = proc::Process::start(command, {}, &error);
    // Dropping the parent's write end lets the read below see end of file if Xvfb exits without
    // writing, instead of blocking forever.
    writeEnd.reset();
    if (!server) {
        std::fprintf(stderr, "Xvfb: %s\n", error.c_str());
        return nullptr;
    }
    std::string number;
    char c = 0;
    while (read(readEnd.get(), &c, 1) == 1 && c != '\n') number += c;
    // No number means Xvfb never announced a display, so it is stopped and the start counts as
    // failed.
    if (number.empty()) {
        server->terminate(1000ms);
        return nullptr;
    }
    *display = ":" + number;
    return server;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshot <output.png>\n");
        return 2;
    }
    std::string display;
    auto xvfb = startXvfb(&display);
    if (!xvfb) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    // Set before QApplication exists, so the xcb platform connects to the private server rather
    // than to the caller's session.
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    int status = 1;
    {
        // Qt sees only the program name, so the output path is never parsed as a Qt option.
        int qtArgc = 1;
        QApplication application(qtArgc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        qlwindow::applyDarkAppearance(application);
        qlwindowtest::WindowWorld world;
        // The server's handler reads names on every request, so replacing them after the world
        // exists still changes the hits.
        world.names = {"Köln", "Köln Hauptbahnhof", "Kölner Dom", "Köln-Deutz"};
        auto window = world.makeWindow(true);
        window->show();
        qlwindowtest::pumpUntil([&] { return window->windowHandle()->isExposed(); }, 10s);
        if (qlwindowtest::finishedRoute(*window)) {
            qlwindowtest::selectRow(window->table, 1);
            // A condition that never holds turns pumpUntil into a plain 300 ms event-loop run,
            // letting the new selection repaint before the grab.
            qlwindowtest::pumpUntil([] { return false; }, 300ms);
            QScreen* screen = window->screen();
            const QPixmap shot = screen->grabWindow(window->winId());
            // The exit status stays 1 unless a non-null image was written to the given path.
            if (!shot.isNull() && shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) status = 0;
        } else {
            std::fprintf(stderr, "the route job did not finish\n");
        }
    }
    curl_global_cleanup();
    xvfb->terminate(2000ms);
    xvfb->wait();
    return status;
}
