// The search window with a reply of eight hits, each named one letter under many combining
// accents (a single character cluster that elision cannot shorten), on the offscreen platform.
// Prints the median milliseconds for showing the result, painting the results list, and a row
// selection with its repaint and the station list's paint after adding the hit.
//
//   build/release/bench/search_window_bench [rounds] [accents]

#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_stats.hpp"
#include "qlsearch/hits.hpp"
#include "qlwindow/launch.hpp"
#include "qlwindow/search_window.hpp"

namespace {

using qlbench::median;
using qlbench::msSince;

class NoRevealer : public qlwindow::FolderRevealer {
  public:
    void reveal(const std::filesystem::path&, const std::filesystem::path&) override {}
};

// Eight point features named "e" and `accents` times U+0301.
std::string longNameReply(std::size_t accents) {
    std::string name = "e";
    for (std::size_t i = 0; i < accents; ++i) name += "\xCC\x81";
    std::string body = R"({"type":"FeatureCollection","features":[)";
    for (int i = 0; i < 8; ++i)
        body += std::string(i ? "," : "") +
                R"({"type":"Feature","geometry":{"type":"Point","coordinates":[6.95,50.9)" +
                std::to_string(i) + R"(]},"properties":{"name":")" + name + R"(","city":"Köln"}})";
    return body + "]}";
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::size_t accents = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 60000;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    qlwindow::applyDarkAppearance(application);

    const std::string reply = longNameReply(accents);
    std::vector<qlsearch::Hit> hits;
    if (!qlsearch::parseHits(reply, "e", &hits) || hits.size() != 8) {
        std::fprintf(stderr, "the reply did not parse\n");
        return 1;
    }
    std::printf("reply %zu bytes, 8 hits of %zu accents\n", reply.size(), accents);

    std::vector<double> result, paint, click, station;
    for (int round = 0; round < rounds; ++round) {
        qlwindow::SearchWindow window(qlsearch::Settings{}, true, std::make_unique<NoRevealer>());
        window.resize(900, 700);
        window.show();
        QApplication::processEvents();

        auto start = std::chrono::steady_clock::now();
        window.app().results = hits;
        window.reloadResults();
        window.showPlaceholder(false);
        window.repaint();
        result.push_back(msSince(start));

        start = std::chrono::steady_clock::now();
        window.table->viewport()->repaint();
        paint.push_back(msSince(start));

        start = std::chrono::steady_clock::now();
        window.table->selectionModel()->setCurrentIndex(window.table->model()->index(3, 0),
                                                        QItemSelectionModel::ClearAndSelect);
        window.table->viewport()->repaint();
        click.push_back(msSince(start));

        start = std::chrono::steady_clock::now();
        window.addStationButton->click();
        window.stationTable->viewport()->repaint();
        station.push_back(msSince(start));
        if (window.app().stations.size() != 1) {
            std::fprintf(stderr, "the station was not added\n");
            return 1;
        }
    }
    std::printf("result shown   %9.2f ms\n", median(result));
    std::printf("results paint  %9.2f ms\n", median(paint));
    std::printf("row selection  %9.2f ms\n", median(click));
    std::printf("station added  %9.2f ms\n", median(station));
    return 0;
}
