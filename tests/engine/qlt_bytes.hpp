/*
 * Builds QLT terrain files in memory, field by field, for the tests. qltBytes lays out a 64-byte
 * little-endian header, the metadata, two bytes per sample and a four-byte trailer. sealQlt then
 * overwrites that trailer with zlib's CRC-32 of everything before it. Tests that corrupt bytes
 * after sealing get a checksum mismatch, while tests that change the length call sealQlt again so
 * that only the length is wrong. writeFile and readFile move the bytes to and from disk.
 */
#pragma once

// Terrain files built byte by byte, independently of the library's writer, with zlib's
// CRC-32 as their trailer.

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace qltest {

struct QltFields {
    std::string magic = "QLT1";
    std::uint32_t version = 1;
    std::int32_t cols = 2;
    std::int32_t rows = 2;
    double minLon = 10.0;
    double minLat = 50.0;
    double maxLon = 10.01;
    double maxLat = 50.01;
    float heightStep = 1.0f;
    float heightOffset = 0.0f;
    std::uint32_t noData = 32768;
    std::string meta;
    std::optional<std::uint32_t> metaLength;  // the length field when it should lie
    std::vector<std::int16_t> samples;        // row by row from the south
};

inline void appendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Least significant byte first, so the layout is little-endian whatever the host's byte order.
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

inline void appendU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

inline std::uint32_t zlibCrc(const std::uint8_t* data, std::size_t length) {
    // crc32 called with a null buffer returns the starting value; its length parameter is a uInt,
    // so the loop feeds at most 2^30 bytes per call.
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (length > 0) {
        const auto piece = uInt(std::min<std::size_t>(length, 1u << 30));
        crc = ::crc32(crc, data, piece);
        data += piece;
        length -= piece;
    }
    return std::uint32_t(crc);
}

// Replaces the last four bytes by the CRC-32 of everything before them.
inline void sealQlt(std::vector<std::uint8_t>& bytes) {
    // Needs at least four bytes, since a shorter vector would make this subtraction wrap around.
    const std::size_t body = bytes.size() - 4;
    const std::uint32_t crc = zlibCrc(bytes.data(), body);
    for (int i = 0; i < 4; ++i) bytes[body + std::size_t(i)] = std::uint8_t(crc >> (8 * i));
}

inline std::vector<std::uint8_t> qltBytes(const QltFields& f) {
    std::vector<std::uint8_t> out;
    // 68 fixed bytes: magic 4, version, cols and rows 12, four bounds 32, then step, offset,
    // noData and meta length 16 give the 64-byte header, plus the 4-byte trailer.
    out.reserve(68 + f.meta.size() + 2 * f.samples.size());
    out.insert(out.end(), f.magic.begin(), f.magic.end());
    appendU32(out, f.version);
    appendU32(out, std::bit_cast<std::uint32_t>(f.cols));
    appendU32(out, std::bit_cast<std::uint32_t>(f.rows));
    appendU64(out, std::bit_cast<std::uint64_t>(f.minLon));
    appendU64(out, std::bit_cast<std::uint64_t>(f.minLat));
    appendU64(out, std::bit_cast<std::uint64_t>(f.maxLon));
    appendU64(out, std::bit_cast<std::uint64_t>(f.maxLat));
    appendU32(out, std::bit_cast<std::uint32_t>(f.heightStep));
    appendU32(out, std::bit_cast<std::uint32_t>(f.heightOffset));
    appendU32(out, f.noData);
    // A set metaLength is written instead of the real length, so this field can disagree with the
    // bytes that follow.
    appendU32(out, f.metaLength.value_or(std::uint32_t(f.meta.size())));
    out.insert(out.end(), f.meta.begin(), f.meta.end());
    for (std::int16_t s : f.samples) {
        const auto u = std::bit_cast<std::uint16_t>(s);
        out.push_back(std::uint8_t(u));
        out.push_back(std::uint8_t(u >> 8));
    }
    // Placeholder for the checksum that sealQlt writes over it.
    appendU32(out, 0);
    sealQlt(out);
    return out;
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened, the stream reads nothing and the vector comes back empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qltest
