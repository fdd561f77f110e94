/*
 * Builds the shared scaffolding for the window tests: a fake geocoder JSON body, an event-pumping
 * wait, a WindowWorld whose settings point a SearchWindow at the local HTTPS server, the fake
 * importer and a temporary home, and helpers that drive the window by simulated keys and clicks.
 * The helpers build on each other: searchFor feeds selectRow and startRoute, and finishedRoute
 * extends startRoute by waiting for the job to end. Every wait goes through pumpUntil, so replies
 * and job results are only processed while it runs the Qt event loop.
 */
#include "window_fixture.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <thread>

namespace qlwindowtest {

using namespace std::chrono_literals;

std::string photonReply(const std::vector<std::string>& names) {
    std::string body = R"({"type":"FeatureCollection","features":[)";
    // Each feature is shifted 0.01 from the previous one; the third (i = 2) gets coordinates
    // 6.970000,50.950000 as std::to_string prints them. The name is spliced in unescaped, so a
    // name can carry extra JSON properties.
    for (size_t i = 0; i < names.size(); ++i)
        body += std::string(i ? "," : "") +
                R"({"type":"Feature","geometry":{"type":"Point","coordinates":[)" +
                std::to_string(6.95 + 0.01 * double(i)) + "," +
                std::to_string(50.93 + 0.01 * double(i)) + R"(]},"properties":{"name":")" +
                names[i] +
                R"(","city":"Köln","state":"Nordrhein-Westfalen","country":"Deutschland"}})";
    return body + "]}";
}

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // The condition is tested before the clock, so a condition that already holds returns true
        // even with a zero timeout.
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

WindowWorld::WindowWorld() {
    std::filesystem::create_directories(root / "home");
    std::filesystem::create_directories(root / "tmp");
}

std::unique_ptr<qlwindow::SearchWindow> WindowWorld::makeWindow(bool routeMode) {
    qlsearch::Settings settings;
    settings.photonBase = server.address();
    settings.search.caFile = server.certificateFile();
    settings.importer = FAKE_IMPORTER_PATH;
    settings.home = (root / "home").string();
    settings.temporaryFolder = (root / "tmp").string();
    settings.killAfter = 300ms;
    auto window = std::make_unique<qlwindow::SearchWindow>(
        settings, routeMode, std::make_unique<RecordingRevealer>(&revealed));
    // Replacing the quit hook lets a test observe a quit request without ending the test process.
    window->quitApplication = [this] { quitCalled = true; };
    return window;
}

bool searchFor(qlwindow::SearchWindow& window, const QString& text) {
    window.query->setFocus();
    // Selecting first makes the typed text replace any earlier query instead of appending to it.
    window.query->selectAll();
    QTest::keyClicks(window.query, text);
    QTest::keyClick(window.query, Qt::Key_Return);
    // False also when the search ends with no hits or takes longer than pumpUntil's default 30 s.
    return pumpUntil([&] { return !window.app().searching; }) && !window.app().results.empty();
}

void selectRow(QListView* list, int row) {
    const QModelIndex index = list->model()->index(row, 0);
    // Scrolling first puts the row inside the viewport, so the centre of its visual rectangle is a
    // point the click can hit.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

bool startRoute(qlwindow::SearchWindow& window) {
    if (!searchFor(window, "Koln")) return false;
    // Rows 0, 2, 1 give three stations in an order different from the list's.
    for (int row : {0, 2, 1}) {
        selectRow(window.table, row);
        window.addStationButton->click();
    }
    window.downloadButton->click();
    // Read right after the click, so true only when the click itself started the job.
    return window.app().importing;
}

// Waits up to 60 s for the job and requires a completed folder, so a job that ends without one
// counts as not finished.
bool finishedRoute(qlwindow::SearchWindow& window) {
    return startRoute(window) && pumpUntil([&] { return !window.app().importing; }, 60s) &&
           window.app().completedDirectory.has_value();
}

}  // namespace qlwindowtest
