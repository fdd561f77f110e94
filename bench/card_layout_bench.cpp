// Laying out crowded label cards: n stations at random within 600 x 300 px of the middle of a
// 1920 x 1080 picture, cards 120 to 280 px wide and 40 to 90 high, so that they pile up in
// full columns. Prints the median milliseconds of one frame's layout for 64 to 1000 cards,
// alone and with the frames around it (the stations a pixel further on in each), and the
// growth from each count to its double: 4 for a cost that grows with n².
//
//   build/release/bench/card_layout_bench [rounds]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench_stats.hpp"
#include "card_layout.hpp"

namespace {

using qlbench::median;
using qlbench::msSince;

struct Frame {
    ql3d::FrameSettings settings;
    std::vector<ql3d::CardRequest> requests;
};

Frame crowded(std::size_t n, bool around) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(n));
    std::uniform_real_distribution<double> across(-300.0, 300.0), down(-150.0, 150.0);
    std::uniform_int_distribution<int> width(120, 280), height(40, 90);
    Frame f;
    f.settings.width = 1920;
    f.settings.height = 1080;
    for (std::size_t i = 0; i < n; ++i) {
        ql3d::FrameSettings::Label label;
        label.x = (960.0 + across(random)) / 960.0 - 1.0;
        label.y = 1.0 - (540.0 + down(random)) / 540.0;
        label.alpha = 1.0;
        label.text.title = "S" + std::to_string(i);
        label.station = i;
        f.settings.labels.push_back(label);
        f.requests.push_back({i, width(random), height(random)});
    }
    if (around) {
        for (int k = -ql3d::kLabelsAround; k <= ql3d::kLabelsAround; ++k) {
            std::vector<ql3d::FrameSettings::Label> moved = f.settings.labels;
            for (ql3d::FrameSettings::Label& label : moved) label.x += k / 960.0;
            f.settings.labelsAround.push_back(moved);
        }
    }
    return f;
}

double timeLayout(const Frame& f, int rounds) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<ql3d::PlacedCard> cards = ql3d::layoutCards(f.settings, f.requests);
        ms.push_back(msSince(start));
        if (cards.size() != f.requests.size()) return -1.0;
    }
    return median(ms);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    for (const bool around : {false, true}) {
        std::printf("%s:", around ? "with the frames around" : "one frame");
        double previous = 0.0;
        for (const std::size_t n : {64u, 125u, 250u, 500u, 1000u}) {
            // Fewer rounds for the larger counts: each takes about n² as long.
            const int times = std::max(1, rounds * 64 / static_cast<int>(n));
            const double ms = timeLayout(crowded(n, around), times);
            if (ms < 0.0) {
                std::fprintf(stderr, "Karten fehlen im Ergebnis\n");
                return 1;
            }
            std::printf(" %zu cards %.4f ms", n, ms);
            if (previous > 0.0) std::printf(" (x%.1f)", ms / previous);
            previous = ms;
        }
        std::printf("\n");
    }
    return 0;
}
