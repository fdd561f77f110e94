/*
 * Tests densifyLine, which turns a 2D polyline into Vec3 points with z 0. It cuts each segment
 * evenly so neighbouring points are at most the spacing apart, and it keeps every input point.
 * densifiedPointCount predicts that output size as a 64-bit count and saturates instead of
 * wrapping. densifyLine refuses a line whose count exceeds an optional limit: it returns false and
 * leaves the output empty, with nothing reserved. Empty input gives no points, and a single point
 * gives itself.
 */
#include "ql3d/road_ribbon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using ql3d::P2;
using ql3d::Vec3;

namespace {

TEST(DensifyLine, SplitsEachSegmentEvenlyAtMostSpacingApart) {
    // The output starts non-empty to show that densifyLine replaces its contents rather than
    // appending.
    std::vector<Vec3> out{{9.0, 9.0, 9.0}};
    ASSERT_TRUE(ql3d::densifyLine({{0.0, 0.0}, {100.0, 0.0}}, 40.0, out));
    ASSERT_EQ(out.size(), 4u);
    // 100 m at spacing 40 needs ceil(100 / 40) = 3 pieces of 33.3 m each, which gives 4 points.
    const double expected[] = {0.0, 100.0 / 3.0, 200.0 / 3.0, 100.0};
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(out[i].x, expected[i], 1e-12) << i;
        EXPECT_EQ(out[i].y, 0.0);
        EXPECT_EQ(out[i].z, 0.0);
    }
}

TEST(DensifyLine, KeepsEveryInputPoint) {
    const std::vector<P2> line = {
        {0.0, 0.0}, {10.0, 0.0}, {10.0, 95.0}, {-20.0, 95.0}, {-20.0, 95.5}};
    std::vector<Vec3> out;
    // The segment lengths are 10, 95, 30 and 0.5 m. At spacing 12 that is 1, 8, 3 and 1 pieces.
    ASSERT_TRUE(ql3d::densifyLine(line, 12.0, out));
    // 1 + 8 + 3 + 1 pieces plus the last point.
    ASSERT_EQ(out.size(), 14u);
    EXPECT_EQ(ql3d::densifiedPointCount(line, 12.0), out.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Input points must appear in order and exactly, so next reaches line.size() only if all
        // of them were kept.
        if (next < line.size() && out[i].x == line[next].x && out[i].y == line[next].y) ++next;
        if (i > 0) {
            EXPECT_LE(std::hypot(out[i].x - out[i - 1].x, out[i].y - out[i - 1].y), 12.0 + 1e-9);
        }
    }
    EXPECT_EQ(next, line.size());
}

TEST(DensifyLine, EmptyAndSinglePoint) {
    std::vector<Vec3> out{{1.0, 2.0, 3.0}};
    EXPECT_TRUE(ql3d::densifyLine({}, 40.0, out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(ql3d::densifyLine({{5.0, 6.0}}, 40.0, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].x, 5.0);
    EXPECT_EQ(out[0].y, 6.0);
    EXPECT_EQ(ql3d::densifiedPointCount({}, 40.0), 0u);
}

TEST(DensifyLine, CountsBeyond32BitsWithoutWrapping) {
    // A line 10,000 km long cut every micrometre: far more points than 32 bits can count.
    const std::vector<P2> line = {{0.0, 0.0}, {1e7, 0.0}};
    // 1e7 m / 1e-6 m gives 1e13 pieces, plus the final point.
    EXPECT_EQ(ql3d::densifiedPointCount(line, 1e-6), 10'000'000'000'001u);
    // A zero spacing saturates instead of converting an infinite count.
    const std::uint64_t zero = ql3d::densifiedPointCount(line, 0.0);
    EXPECT_GE(zero, std::uint64_t{1} << 62);
    // The segments' counts overflow when added up, and the result saturates to the same value as
    // the zero spacing.
    EXPECT_EQ(ql3d::densifiedPointCount({{0.0, 0.0}, {1e300, 0.0}, {-1e300, 0.0}}, 1e-300), zero);
}

TEST(DensifyLine, RefusesMoreThanTheLimitBeforeAllocating) {
    std::vector<Vec3> out{{1.0, 2.0, 3.0}};
    // 1e13 + 1 points exceeds the limit of 1,000,000, so the line is refused and the earlier
    // contents are cleared.
    EXPECT_FALSE(ql3d::densifyLine({{0.0, 0.0}, {1e7, 0.0}}, 1e-6, out, 1'000'000));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(out.capacity(), 1u);  // nothing reserved for the refused line
    // Zero spacing is refused even under the default limit.
    EXPECT_FALSE(ql3d::densifyLine({{0.0, 0.0}, {1.0, 0.0}}, 0.0, out));
    // Exactly at the limit is accepted.
    EXPECT_TRUE(ql3d::densifyLine({{0.0, 0.0}, {100.0, 0.0}}, 40.0, out, 4));
    EXPECT_EQ(out.size(), 4u);
}

TEST(DensifyLine, NonFiniteSegmentIsNotSubdivided) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Vec3> out;
    // A segment with a NaN end counts as one piece, so the three input points come out unchanged.
    ASSERT_TRUE(ql3d::densifyLine({{0.0, 0.0}, {nan, 0.0}, {100.0, 0.0}}, 40.0, out));
    EXPECT_EQ(out.size(), 3u);
}

}  // namespace
