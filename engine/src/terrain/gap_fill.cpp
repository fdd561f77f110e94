#include "terrain/gap_fill.hpp"

namespace ql3d {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// One row with at least one valid sample: a sweep that keeps the nearest valid column on each
// side of the current one.
void fillRow(float* h, const std::uint8_t* missing, std::size_t cols) {
    std::size_t west = kNone;
    std::size_t east = 0;
    while (missing[east]) ++east;
    for (std::size_t c = 0; c < cols; ++c) {
        if (!missing[c]) {
            west = c;
            continue;
        }
        if (east < c) {
            east = c + 1;
            while (east < cols && missing[east]) ++east;
        }
        const bool hasEast = east < cols;
        if (west != kNone && (!hasEast || c - west <= east - c)) {
            h[c] = h[west];
        } else {
            h[c] = h[east];
        }
    }
}

}  // namespace

std::size_t fillGaps(std::vector<float>& heights, const std::vector<std::uint8_t>& missing,
                     std::size_t cols, std::size_t rows) {
    std::vector<std::uint8_t> rowEmpty(rows, 1);
    std::size_t filled = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* m = missing.data() + r * cols;
        for (std::size_t c = 0; c < cols; ++c) {
            if (m[c]) {
                ++filled;
            } else {
                rowEmpty[r] = 0;
            }
        }
        if (!rowEmpty[r]) fillRow(heights.data() + r * cols, m, cols);
    }

    // Wholly missing rows, column by column: each stretch between two valid samples of the
    // column is settled when its northern end is reached, so every sample is visited once.
    const auto settle = [&](std::size_t c, std::size_t from, std::size_t to, std::size_t south,
                            std::size_t north) {
        for (std::size_t r = from; r < to; ++r) {
            if (!rowEmpty[r]) continue;
            float& h = heights[r * cols + c];
            if (south != kNone && (north == kNone || r - south <= north - r)) {
                h = heights[south * cols + c];
            } else if (north != kNone) {
                h = heights[north * cols + c];
            } else {
                h = 0.0f;
            }
        }
    };
    for (std::size_t c = 0; c < cols; ++c) {
        std::size_t south = kNone;
        for (std::size_t r = 0; r < rows; ++r) {
            if (missing[r * cols + c]) continue;
            settle(c, south == kNone ? 0 : south + 1, r, south, r);
            south = r;
        }
        settle(c, south == kNone ? 0 : south + 1, rows, south, kNone);
    }
    return filled;
}

}  // namespace ql3d
