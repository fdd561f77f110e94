/*
 * Tests ql3d::crc32 four ways: against the standard check value, against zlib's CRC on random
 * buffers, and feeding a buffer in pieces with each call seeded by the last result. It also checks
 * that empty input returns the seed unchanged.
 */
#include "ql3d/crc32.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/qlt_bytes.hpp"
#include "qltest/splitmix64.hpp"

namespace {

TEST(Crc32, CheckValueOfTheStandard) {
    const char* text = "123456789";
    EXPECT_EQ(ql3d::crc32(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text), 0),
              0xCBF43926u);
}

TEST(Crc32, MatchesZlibOnRandomBuffers) {
    qltest::SplitMix64 rng(0xC0FFEE);
    for (std::size_t length : {1u, 2u, 3u, 7u, 64u, 255u, 256u, 1000u, 65537u}) {
        std::vector<std::uint8_t> bytes(length);
        for (auto& b : bytes) b = std::uint8_t(rng.next());
        EXPECT_EQ(ql3d::crc32(bytes.data(), bytes.size(), 0),
                  qltest::zlibCrc(bytes.data(), bytes.size()))
            << "length " << length;
    }
}

TEST(Crc32, ChainedPiecesEqualOneCall) {
    qltest::SplitMix64 rng(7);
    std::vector<std::uint8_t> bytes(4096);
    for (auto& b : bytes) b = std::uint8_t(rng.next());
    const std::uint32_t whole = ql3d::crc32(bytes.data(), bytes.size(), 0);
    for (int trial = 0; trial < 20; ++trial) {
        std::size_t at = 0;
        std::uint32_t crc = 0;
        while (at < bytes.size()) {
            // The min trims the last piece to the bytes left, so the loop ends exactly at the
            // buffer's end.
            const std::size_t piece = std::min<std::size_t>(rng.below(700), bytes.size() - at);
            crc = ql3d::crc32(bytes.data() + at, piece, crc);
            at += piece;
        }
        EXPECT_EQ(crc, whole);
    }
}

TEST(Crc32, EmptyInputLeavesTheChecksum) {
    const std::uint8_t byte = 0;
    // With a length of zero the seed must come back as it went in, whatever its value.
    for (std::uint32_t crc : {0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        EXPECT_EQ(ql3d::crc32(&byte, 0, crc), crc);
    }
}

}  // namespace
