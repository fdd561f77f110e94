// Shaping long text whose characters alternate between the label font and a fallback face: "東a"
// repeated, with a label font that has no Han, so that every character is a piece of its own.
// Prints the median milliseconds for 10,000 and 100,000 characters and their ratio, which stays
// near 10 while shaping grows linearly with the text.
//
//   build/release/bench/text_shaping_bench [rounds] [font]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_stats.hpp"
#include "gfx/font.hpp"
#include "gfx/font_face.hpp"
#include "gfx/text_shaping.hpp"

namespace {

using qlbench::median;
using qlbench::msSince;

// `characters` characters, Han and Latin by turns.
std::string alternatingText(std::size_t characters) {
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) text += i % 2 ? "a" : "東";
    return text;
}

// Median milliseconds of shaping the text, one shaping per round; negative when shaping fails
// or no fallback face takes the Han (then the text is not what this measures).
double timeShaping(const gfx::Font& font, const std::string& text, int rounds,
                   std::size_t& glyphs) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        gfx::GlyphRun run;
        const auto start = std::chrono::steady_clock::now();
        const bool shaped = gfx::shapeText(font, text, run);
        ms.push_back(msSince(start));
        if (!shaped || run.fallbacks.empty()) return -1.0;
        glyphs = run.glyphs.size();
    }
    return median(ms);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string fontPath = argc > 2 ? argv[2] : QL_LABEL_FONT_DIR "/Inter.ttf";
    gfx::FontFace face;
    std::string error;
    if (!face.load(fontPath, &error)) {
        std::fprintf(stderr, "Schrift nicht lesbar: %s\n", error.c_str());
        return 1;
    }
    gfx::Font font;
    if (!font.create(face, 20.0)) {
        std::fprintf(stderr, "Schrift nicht nutzbar\n");
        return 1;
    }
    // The first fallback lookup reads fontconfig's font list; that is not shaping time.
    gfx::GlyphRun warm;
    gfx::shapeText(font, alternatingText(2), warm);

    const std::size_t sizes[] = {10000, 100000};
    double ms[2] = {};
    std::size_t glyphs[2] = {};
    for (int i = 0; i < 2; ++i) {
        ms[i] = timeShaping(font, alternatingText(sizes[i]), rounds, glyphs[i]);
        if (ms[i] < 0.0) {
            std::fprintf(stderr, "Text nicht mit einer Ersatzschrift setzbar\n");
            return 1;
        }
    }
    std::printf("text_shaping_bench: \"東a\" repeated, %s, median of %d rounds\n", fontPath.c_str(),
                rounds);
    for (int i = 0; i < 2; ++i) {
        std::printf("  %7zu characters  %10.2f ms  (%zu glyphs)\n", sizes[i], ms[i], glyphs[i]);
    }
    std::printf("  ratio 100,000 / 10,000 characters = %.2f (10 is linear)\n",
                ms[0] > 0.0 ? ms[1] / ms[0] : 0.0);
    return 0;
}
