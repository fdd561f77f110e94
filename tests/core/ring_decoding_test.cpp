#include "ql/dataset.hpp"
#include "qltest/qld_samples.hpp"
#include "qltest/qld_writer.hpp"

#include <gtest/gtest.h>
#include <cstdint>
#include <vector>

namespace {

std::vector<ql::Point> decodeOnly(const ql::Dataset& data, size_t ring = 0) {
    std::vector<ql::Point> points{{99.0, 99.0}};  // cleared by the decoder
    data.decodeRing(data.rings.at(ring), &points);
    return points;
}

std::vector<ql::Point> decodeBytes(uint32_t pointCount, std::vector<uint8_t> bytes) {
    return decodeOnly(qltest::encodedRingFile(qltest::kOpenLine, pointCount, bytes).load());
}

TEST(RingDecoding, ScalesByTheFilesQuantisation) {
    qltest::QldWriter w(100);
    w.addRing(qltest::openLine({{1.5, -2.25}, {-0.01, 0.0}}));
    const auto points = decodeOnly(w.load());
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].lon, 150 * (1.0 / 100));
    EXPECT_EQ(points[0].lat, -225 * (1.0 / 100));
    EXPECT_EQ(points[1].lon, -1 * (1.0 / 100));
    EXPECT_EQ(points[1].lat, 0.0);
}

TEST(RingDecoding, EmptyRingAndRingAtTheEndYieldNothing) {
    qltest::QldWriter w = qltest::districtFile();
    w.ring(0).pointCount = 0;
    w.ring(0).offset = 0;
    w.ring(2).offset = static_cast<uint32_t>(w.geometryBytes());
    const ql::Dataset data = w.load();
    EXPECT_TRUE(decodeOnly(data, 0).empty());
    EXPECT_TRUE(decodeOnly(data, 2).empty());

    ql::Dataset bare;
    bare.geometry = {0x02, 0x02};
    bare.rings.push_back({1, 2, qltest::kOpenLine, 0});  // offset past the block
    EXPECT_TRUE(decodeOnly(bare, 0).empty());
    bare.rings[0].offset = 0;
    EXPECT_EQ(decodeOnly(bare, 0).size(), 1u);
}

TEST(RingDecoding, AWideFifthByteCountsOnlyItsLowBits) {
    // Fifth byte 16 contributes nothing and decoding goes on; 0x1F contributes 15 << 28.
    const auto points = decodeBytes(2, {0x80, 0x80, 0x80, 0x80, 0x10, 0x02,  // (0, +1)
                                        0x80, 0x80, 0x80, 0x80, 0x1F, 0x00});
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].lon, 0.0);
    EXPECT_EQ(points[0].lat, 1e-6 * 1.0);
    // 0xF0000000 is even: zigzag gives +0x78000000.
    EXPECT_EQ(points[1].lon, 2013265920 * (1.0 / 1000000));
}

TEST(RingDecoding, AContinuedFifthByteEndsDecoding) {
    const auto points = decodeBytes(3, {0x02, 0x02,                          // (+1, +1)
                                        0x80, 0x80, 0x80, 0x80, 0x80, 0x00,  // broken
                                        0x02, 0x02});
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].lon, 1 * (1.0 / 1000000));
}

TEST(RingDecoding, StopsAtTheEndOfTheBlockNotAtTheNextRing) {
    qltest::QldWriter w;
    w.addRing(qltest::openLine({{0.000001, 0.000001}, {0.000002, 0.000002}}));
    w.addRing(qltest::openLine({{0.000005, 0.000005}, {0.000006, 0.000006}}));
    w.ring(0).pointCount = 3;  // reads on into the second ring's bytes
    w.ring(1).pointCount = 5;  // only 2 points and then a lone longitude
    w.appendGeometry({0x02});
    const ql::Dataset data = w.load();

    const auto first = decodeOnly(data, 0);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[2].lon, 7 * (1.0 / 1000000));  // 2 + 5: the accumulator runs on

    const auto second = decodeOnly(data, 1);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].lat, 6 * (1.0 / 1000000));
}

// A file that passed only the lenient load may claim 2^32 - 1 points: the reservation follows
// what the remaining bytes can hold, so the decoder neither throws nor reserves 64 GiB.
TEST(RingDecoding, HugePointCountReservesOnlyWhatTheBytesHold) {
    const std::vector<uint8_t> bytes(64, 0);
    const ql::Dataset data = qltest::encodedRingFile(qltest::kOpenLine, 0xFFFFFFFFu, bytes).load();
    std::vector<ql::Point> points;
    ASSERT_NO_THROW(data.decodeRing(data.rings[0], &points));
    EXPECT_EQ(points.size(), 32u);
    EXPECT_LE(points.capacity(), 32u);
}

// Deltas whose sum leaves the 32-bit range wrap around (two's complement) instead of
// overflowing a signed accumulator; valid files never get there.
TEST(RingDecoding, AccumulatorsWrapWithoutOverflow) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 2; ++i) {
        qltest::appendDelta(&bytes, 2147483647);     // lon
        qltest::appendDelta(&bytes, -2147483648LL);  // lat
    }
    const auto points = decodeBytes(2, bytes);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].lon, 2147483647 * (1.0 / 1000000));
    EXPECT_EQ(points[0].lat, -2147483648.0 * (1.0 / 1000000));
    EXPECT_EQ(points[1].lon, -2 * (1.0 / 1000000));
    EXPECT_EQ(points[1].lat, 0.0);
}

}  // namespace
