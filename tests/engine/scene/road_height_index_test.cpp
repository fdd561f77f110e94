#include "ql3d/road_height_index.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using ql3d::RoadHeightIndex;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RoadHeightIndex, EmptyIndexFindsNothing) {
    const RoadHeightIndex index;
    double z = 42.0;
    EXPECT_FALSE(index.query(0.0, 0.0, 1.0, 0.0, 3.0, z));
    EXPECT_EQ(z, 42.0);
}

TEST(RoadHeightIndex, DirectionBeatsDistance) {
    // A street runs east 2.5 m south of the query point; a bridge crosses it 2 m to the north.
    RoadHeightIndex index;
    index.add(0.0, 2.0, 30.0, 0.0, 1.0);
    index.add(0.0, -2.5, 12.0, 1.0, 0.0);
    double z = 0.0;
    ASSERT_TRUE(index.query(0.0, 0.0, 1.0, 0.0, 3.0, z));
    EXPECT_EQ(z, 12.0);
    ASSERT_TRUE(index.query(0.0, 0.0, 0.0, -5.0, 3.0, z));  // opposite travel aligns as well
    EXPECT_EQ(z, 30.0);
}

TEST(RoadHeightIndex, OnlySamplesWithin45DegreesOfTheQueryCount) {
    // A single sample 1 m away, its line turned from the query direction by each angle; a
    // line running the other way aligns as well.
    const struct {
        double degrees;
        bool counts;
    } cases[] = {{0, true},    {44, true},  {46, false}, {90, false},
                 {134, false}, {136, true}, {180, true}};
    for (const auto& c : cases) {
        const double r = c.degrees * 3.14159265358979323846 / 180.0;
        RoadHeightIndex index;
        index.add(0.0, 1.0, 20.0, std::cos(r), std::sin(r));
        double z = 0.0;
        EXPECT_EQ(index.query(0.0, 0.0, 1.0, 0.0, 3.0, z), c.counts) << c.degrees;
        // Without a query direction every sample counts.
        EXPECT_TRUE(index.query(0.0, 0.0, 0.0, 0.0, 3.0, z)) << c.degrees;
    }
}

TEST(RoadHeightIndex, DistanceDecidesAmongEquallyAligned) {
    RoadHeightIndex index;
    index.add(-2.0, 0.0, 5.0, 1.0, 0.0);
    index.add(1.0, 0.0, 7.0, 1.0, 0.0);
    index.add(0.0, 2.9, 9.0, -1.0, 0.0);
    double z = 0.0;
    ASSERT_TRUE(index.query(0.0, 0.0, 1.0, 0.0, 3.0, z));
    EXPECT_EQ(z, 7.0);
    // Without a query direction every sample aligns fully.
    ASSERT_TRUE(index.query(-1.5, 0.5, 0.0, 0.0, 3.0, z));
    EXPECT_EQ(z, 5.0);
}

TEST(RoadHeightIndex, OnlySamplesWithinTheRadius) {
    RoadHeightIndex index;
    index.add(3.5, 0.0, 5.0, 1.0, 0.0);
    double z = 0.0;
    EXPECT_FALSE(index.query(0.0, 0.0, 1.0, 0.0, 3.0, z));
    EXPECT_TRUE(index.query(0.6, 0.0, 1.0, 0.0, 3.0, z));
    EXPECT_FALSE(index.query(0.0, 0.0, 1.0, 0.0, kNaN, z));
    EXPECT_FALSE(index.query(0.0, 0.0, 1.0, 0.0, -1.0, z));
}

TEST(RoadHeightIndex, FindsSamplesAcrossCellBorders) {
    // Cells are 8 m squares with floor() cell numbers, negative ones included.
    RoadHeightIndex index;
    index.add(-0.5, 8.0, 4.0, 1.0, 0.0);
    const std::uint64_t key = (std::uint64_t{0xFFFFFFFFu} << 32) | 1u;
    ASSERT_EQ(index.cells.count(key), 1u);
    EXPECT_EQ(index.cells.at(key).front(), 0u);
    EXPECT_LE(index.cells.max_load_factor(), 1.0f);
    double z = 0.0;
    EXPECT_TRUE(index.query(1.5, 6.5, 1.0, 0.0, 3.0, z));
    EXPECT_EQ(z, 4.0);
}

TEST(RoadHeightIndex, StoresUnitDirections) {
    RoadHeightIndex index;
    index.add(1.0, 2.0, 3.0, 30.0, 40.0);
    index.add(1.0, 2.0, 3.0, 0.0, 0.0);  // no direction: nothing
    ASSERT_EQ(index.samples.size(), 1u);
    EXPECT_FLOAT_EQ(index.samples[0].dirX, 0.6f);
    EXPECT_FLOAT_EQ(index.samples[0].dirY, 0.8f);
    EXPECT_EQ(index.samples[0].x, 1.0f);
    EXPECT_EQ(index.samples[0].z, 3.0f);
}

TEST(RoadHeightIndex, LongLastSegmentDoesNotOutscoreAlignedSamples) {
    // A line's last sample used to carry its raw segment vector; 40 m long, it would win any
    // query near it whatever its direction.
    RoadHeightIndex index;
    index.add(0.0, 2.5, 50.0, 30.0, 30.0);  // diagonal, 42 m segment
    index.add(0.0, -1.0, 7.0, 1.0, 0.0);
    double z = 0.0;
    ASSERT_TRUE(index.query(0.0, 0.0, 1.0, 0.0, 3.0, z));
    EXPECT_EQ(z, 7.0);
}

TEST(RoadHeightIndex, HugeRadiusAndFarCoordinates) {
    RoadHeightIndex index;
    index.add(1e300, -1e300, 1.0, 1.0, 0.0);  // clamped into the outermost cells
    index.add(100.0, 100.0, 2.0, 1.0, 0.0);
    index.add(-5000.0, 20.0, 3.0, 1.0, 0.0);
    index.add(kNaN, 0.0, 4.0, 1.0, 0.0);  // never matchable: not stored
    index.add(0.0, 0.0, 5.0, kNaN, 0.0);
    EXPECT_EQ(index.samples.size(), 3u);
    double z = 0.0;
    // The whole index within reach: the nearest aligned sample wins, found without walking
    // billions of empty cells.
    ASSERT_TRUE(index.query(0.0, 0.0, 1.0, 0.0, 1e12, z));
    EXPECT_EQ(z, 2.0);
    // An infinite radius weighs no distance: the first aligned sample in cell order (southern
    // rows first) wins.
    ASSERT_TRUE(index.query(0.0, 0.0, 1.0, 0.0, std::numeric_limits<double>::infinity(), z));
    EXPECT_EQ(z, 3.0);
    EXPECT_FALSE(index.query(kNaN, 0.0, 1.0, 0.0, 3.0, z));
    EXPECT_FALSE(index.query(1e300, -1e300, 1.0, 0.0, 3.0, z));
}

}  // namespace
