/*
 * Checks that Terrain::load fills the missing samples of a terrain file exactly as plainFill does.
 * plainFill is a plain reference search that walks outward along the sample's row, then along its
 * column, and takes the nearest sample that was valid in the file. A sample with no such neighbour
 * becomes 0. The test writes 600 random grids with some wholly empty rows and varying missing
 * shares, loads each through Terrain, and compares the heights, the filled count and the height
 * range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/qlt_bytes.hpp"
#include "ql3d/terrain.hpp"
#include "qltest/splitmix64.hpp"
#include "qltest/temp_dir.hpp"

namespace {

// The int16 value that marks a missing sample in the file.
constexpr std::int16_t kMissing = -32768;

// The outward search per missing sample, step by step as the file format defines gap filling:
// along the row (west before east at each distance), then along the column (south before
// north); only samples valid in the file count as sources.
std::vector<float> plainFill(const std::vector<std::int16_t>& samples, int cols, int rows,
                             std::uint32_t* filled) {
    // Validity reads the original samples, never filled output, so one fill never feeds another.
    const auto valid = [&](int r, int c) { return samples[r * cols + c] != kMissing; };
    std::vector<float> out(samples.size());
    *filled = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (valid(r, c)) {
                out[r * cols + c] = samples[r * cols + c];
                continue;
            }
            int hit = -1;
            if (cols >= 2) {
                // At each distance west is tried before east, so on a tie the west sample wins.
                for (int d = 1; d <= cols - 1 && hit < 0; ++d) {
                    if (c - d >= 0 && valid(r, c - d)) {
                        hit = r * cols + c - d;
                    } else if (c + d < cols && valid(r, c + d)) {
                        hit = r * cols + c + d;
                    }
                }
            }
            // Only reached when the row has no valid sample; south, the smaller row index, is
            // tried before north.
            for (int d = 1; d <= rows - 1 && hit < 0; ++d) {
                if (r - d >= 0 && valid(r - d, c)) {
                    hit = (r - d) * cols + c;
                } else if (r + d < rows && valid(r + d, c)) {
                    hit = (r + d) * cols + c;
                }
            }
            // Neither the row nor the column holds a valid sample.
            out[r * cols + c] = hit < 0 ? 0.0f : float(samples[hit]);
            // Every missing sample counts, including those set to 0.
            ++*filled;
        }
    }
    return out;
}

TEST(GapFill, EqualsThePlainSearchOnRandomGrids) {
    qltest::TempDir dir("ql3d-gaps");
    const std::string path = (dir / "terrain.qlt").string();
    qltest::SplitMix64 rng(0x5EED);
    const double missingShares[] = {0.0, 0.1, 0.5, 0.9, 0.99, 1.0};
    for (int trial = 0; trial < 600; ++trial) {
        qltest::QltFields f;
        f.cols = 2 + int(rng.below(11));
        f.rows = 2 + int(rng.below(11));
        const double share = missingShares[rng.below(6)];
        const double emptyRowShare = rng.unit() * 0.6;
        f.samples.resize(std::size_t(f.cols) * std::size_t(f.rows));
        for (int r = 0; r < f.rows; ++r) {
            // Whole empty rows force the column search, and a grid missing everything forces the 0
            // fallback.
            const bool emptyRow = rng.unit() < emptyRowShare;
            for (int c = 0; c < f.cols; ++c) {
                // Few distinct values, so that a wrong source shows.
                const auto value = std::int16_t(int(rng.below(2000)) - 1000);
                f.samples[std::size_t(r * f.cols + c)] =
                    emptyRow || rng.unit() < share ? kMissing : value;
            }
        }
        // Every trial overwrites the same file before loading it.
        qltest::writeFile(path, qltest::qltBytes(f));
        ql3d::Terrain t;
        std::string err;
        ASSERT_TRUE(t.load(path, &err)) << err;

        std::uint32_t filled = 0;
        const std::vector<float> expected = plainFill(f.samples, f.cols, f.rows, &filled);
        ASSERT_EQ(t.heights, expected) << "trial " << trial << ", " << f.cols << " x " << f.rows;
        EXPECT_EQ(t.filledCount, filled);
        // The range includes the filled heights, the 0 fallback among them.
        EXPECT_EQ(t.minHeight, *std::min_element(expected.begin(), expected.end()));
        EXPECT_EQ(t.maxHeight, *std::max_element(expected.begin(), expected.end()));
    }
}

}  // namespace
