/*
 * Writes terrains with writeQlt, reads the resulting bytes directly with little-endian helpers,
 * and loads them back. The step is the height span over 65000 with a floor of 0.01, and the offset
 * is the midpoint of minHeight and maxHeight. Each height is rounded to a 16-bit sample and
 * clamped so it never becomes the missing code. Also covers round-trip accuracy, binding to a
 * local frame, and the refusals with their messages.
 */
#include "ql3d/qlt_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "engine/qlt_bytes.hpp"
#include "ql3d/terrain.hpp"
#include "qltest/splitmix64.hpp"
#include "qltest/temp_dir.hpp"

namespace {

float f32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= std::uint32_t(b[at + std::size_t(i)]) << (8 * i);
    return std::bit_cast<float>(u);
}

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Reads the same four bytes as f32At and reinterprets them as an integer.
    return std::bit_cast<std::uint32_t>(f32At(b, at));
}

std::int16_t i16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Low byte first; the shift promotes to int before the cast to 16 bits.
    return std::bit_cast<std::int16_t>(std::uint16_t(b[at] | b[at + 1] << 8));
}

class QltWriter : public ::testing::Test {
  protected:
    std::string path() const { return (dir_ / "terrain.qlt").string(); }
    qltest::TempDir dir_{"ql3d-qlt-write"};
};

TEST_F(QltWriter, RoundTripKeepsHeightsWithinHalfAStep) {
    // Fixed seed, so the heights and the sampled nodes are the same on every run.
    qltest::SplitMix64 rng(42);
    ql3d::Terrain src;
    const int cols = 37;
    const int rows = 23;
    std::vector<float> heights(std::size_t(cols * rows));
    for (float& h : heights) h = float(rng.uniform(-120.0, 2900.0));
    ASSERT_TRUE(src.assign(cols, rows, 7.5, 46.1, 7.62, 46.2, heights));

    std::string err;
    ASSERT_TRUE(ql3d::writeQlt(path(), src, "{\"source\":\"test\"}", &err)) << err;
    const auto bytes = qltest::readFile(path());
    // 17 is the length of the metadata string passed to writeQlt.
    EXPECT_EQ(bytes.size(), 68u + 17u + 2u * cols * rows);
    // The trailer is zlib's checksum of the rest.
    EXPECT_EQ(u32At(bytes, bytes.size() - 4), qltest::zlibCrc(bytes.data(), bytes.size() - 4));
    // The writer stores 32768 in the noData field at offset 56.
    EXPECT_EQ(u32At(bytes, 56), 32768u);

    ql3d::Terrain t;
    ASSERT_TRUE(t.load(path(), &err)) << err;
    EXPECT_EQ(t.cols, cols);
    EXPECT_EQ(t.rows, rows);
    EXPECT_EQ(t.minLon, 7.5);
    EXPECT_EQ(t.minLat, 46.1);
    EXPECT_EQ(t.maxLon, 7.62);
    EXPECT_EQ(t.maxLat, 46.2);
    EXPECT_EQ(t.meta, "{\"source\":\"test\"}");
    EXPECT_EQ(t.filledCount, 0u);
    const float step = f32At(bytes, 48);
    // The heights span about 3000 m, well above the 650 m that 1 cm steps can cover, so the step
    // is the span over 65000 rather than the floor.
    EXPECT_EQ(step, (src.maxHeight - src.minHeight) / 65000.0f);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        // Half a step, plus the rounding of single precision at these heights.
        ASSERT_LE(std::fabs(t.heights[i] - heights[i]), 0.5f * step + 1e-3f) << i;
    }

    // Bound to a frame, the grid's corners land where the frame puts their coordinates.
    const ql3d::LocalFrame frame{7.56, 46.15, 77000.0, 111200.0};
    t.bind(frame);
    EXPECT_DOUBLE_EQ(t.originX, (7.5 - 7.56) * 77000.0);
    EXPECT_DOUBLE_EQ(t.originY, (46.1 - 46.15) * 111200.0);
    EXPECT_DOUBLE_EQ(t.originX + (cols - 1) * t.cellX, (7.62 - 7.56) * 77000.0);
    EXPECT_DOUBLE_EQ(t.originY + (rows - 1) * t.cellY, (46.2 - 46.15) * 111200.0);
    for (int trial = 0; trial < 200; ++trial) {
        const int r = int(rng.below(std::uint64_t(rows)));
        const int c = int(rng.below(std::uint64_t(cols)));
        const double x = t.originX + c * t.cellX;
        const double y = t.originY + r * t.cellY;
        // heightOnMesh at a grid node must return that node's height within the same tolerance.
        EXPECT_NEAR(t.heightOnMesh(x, y), heights[std::size_t(r * cols + c)], 0.5 * step + 2e-3);
    }
}

TEST_F(QltWriter, StepAndOffsetFollowTheHeightSpan) {
    struct Case {
        std::vector<float> heights;
        float step;
        float offset;
    };
    const Case cases[] = {
        {{0.0f, 1000.0f, 250.0f, 999.99f}, 1000.0f / 65000.0f, 500.0f},
        {{3.0f, 3.0f, 3.0f, 3.0f}, 0.01f, 3.0f},       // at least 1 cm
        {{-5.0f, 0.0f, 600.0f, 1.0f}, 0.01f, 297.5f},  // 605 m still fit 1 cm steps
    };
    for (const Case& c : cases) {
        ql3d::Terrain t;
        ASSERT_TRUE(t.assign(2, 2, 0.0, 0.0, 1.0, 1.0, c.heights));
        ASSERT_TRUE(ql3d::writeQlt(path(), t, ""));
        const auto bytes = qltest::readFile(path());
        ASSERT_EQ(bytes.size(), 76u);
        EXPECT_EQ(f32At(bytes, 48), c.step);
        EXPECT_EQ(f32At(bytes, 52), c.offset);
        for (std::size_t i = 0; i < 4; ++i) {
            // Each sample is the height's distance from the offset in steps, rounded to the
            // nearest integer.
            const float q = (c.heights[i] - c.offset) / c.step;
            EXPECT_EQ(i16At(bytes, 64 + 2 * i), std::int16_t(std::round(q))) << i;
        }
    }
}

TEST_F(QltWriter, SamplesAreClampedAndNeverTheMissingCode) {
    ql3d::Terrain t;
    ASSERT_TRUE(t.assign(2, 2, 0.0, 0.0, 1.0, 1.0, {0.0f, 10.0f, 0.0f, 0.0f}));
    // Fields set by hand beyond the heights: the span no longer covers them.
    t.minHeight = 0.0f;
    t.maxHeight = 0.0f;
    // With minHeight and maxHeight at 0, the step is the 0.01 floor and the offset is 0, so ±1e6
    // becomes ±1e8 steps and must be clamped to ±32767; -32768 is never written.
    t.heights = {-1.0e6f, 1.0e6f, 0.005f, -0.005f};
    ASSERT_TRUE(ql3d::writeQlt(path(), t, ""));
    const auto bytes = qltest::readFile(path());
    EXPECT_EQ(i16At(bytes, 64), -32767);
    EXPECT_EQ(i16At(bytes, 66), 32767);
    EXPECT_EQ(i16At(bytes, 68), 1);  // half a step rounds away from zero
    EXPECT_EQ(i16At(bytes, 70), -1);
}

TEST_F(QltWriter, RefusesWhatItCannotWrite) {
    std::string err;
    ql3d::Terrain empty;
    EXPECT_FALSE(ql3d::writeQlt(path(), empty, "", &err));
    EXPECT_EQ(err, "Kein Gelaende zum Schreiben");
    // A refused write leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(path()));

    // Size fields that promise more heights than the grid holds.
    ql3d::Terrain inconsistent;
    ASSERT_TRUE(inconsistent.assign(2, 2, 0.0, 0.0, 1.0, 1.0, {1, 2, 3, 4}));
    // Three rows promise six heights, but the grid holds four.
    inconsistent.rows = 3;
    EXPECT_FALSE(ql3d::writeQlt(path(), inconsistent, "", &err));
    EXPECT_EQ(err, "Kein Gelaende zum Schreiben");

    ql3d::Terrain t;
    t.makeFlat(0.0, 0.0, 1.0, 1.0, 5.0f);
    const std::string bad = (dir_ / "no-such-folder" / "terrain.qlt").string();
    EXPECT_FALSE(ql3d::writeQlt(bad, t, "", &err));
    // Unlike the reader, the writer puts the path after the message.
    EXPECT_EQ(err, "Gelaende nicht schreibbar: " + bad);
}

}  // namespace
