/*
 * Loads a QLT1 terrain file into a Terrain. readQlt reads the whole file into memory and checks,
 * in order, size, magic and version, grid sides, total length, checksum, bounds and height step.
 * It then decodes each 16-bit sample into metres and hands the grid to Terrain::assign. Samples
 * marked missing are filled by fillGaps afterwards, and the height range is taken again over the
 * filled grid. Terrain::load wraps this: it turns thrown exceptions into messages and leaves a
 * default Terrain whenever any step fails.
 */
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ql3d/crc32.hpp"
#include "ql3d/terrain.hpp"
#include "terrain/gap_fill.hpp"
#include "terrain/qlt_format.hpp"

namespace ql3d {

namespace {

// Reads and checks the file into the Terrain; returns the message of the first failed check,
// or an empty text.
std::string readQlt(const std::string& path, Terrain& t) {
    using namespace qlt;
    // file_size throws for a missing or unreadable path; load catches that and reports it as a
    // message.
    const std::uintmax_t size = std::filesystem::file_size(path);
    // The size is bounded before the buffer is allocated, so an oversized file is refused without
    // being read.
    if (size < kHeaderSize + kTrailerSize || size > kMaxFileSize) {
        return "Gelaendedatei zu klein oder groesser als 64 MiB";
    }

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    {
        std::ifstream in(path, std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
        if (in.fail() || in.bad()) return "Gelaendedatei unvollstaendig";
    }
    const std::uint8_t* p = bytes.data();

    if (p[0] != 'Q' || p[1] != 'L' || p[2] != 'T' || p[3] != '1' || getU32(p + 4) != kVersion) {
        return "Kein QLT1-Gelaende";
    }
    const std::int32_t cols = getI32(p + 8);
    const std::int32_t rows = getI32(p + 12);
    if (cols < kMinSide || cols > kMaxSide || rows < kMinSide || rows > kMaxSide) {
        return "Gelaenderaster ausserhalb 2..4096";
    }
    const std::uint32_t metaLength = getU32(p + 60);
    const std::size_t count = std::size_t(cols) * std::size_t(rows);
    // The length must match exactly: header, metadata, two bytes per sample and trailer. For a 3 x
    // 2 grid with 10 metadata bytes that is kHeaderSize + 10 + 12 + kTrailerSize.
    if (metaLength > kMaxMetaLength ||
        size != kHeaderSize + metaLength + 2 * count + kTrailerSize) {
        return "Gelaendedatei hat die falsche Laenge";
    }
    const std::size_t body = bytes.size() - kTrailerSize;
    // The checksum covers every byte before the trailer and is stored in the trailer's first four
    // bytes.
    if (crc32(p, body, 0) != getU32(p + body)) return "Pruefsumme des Gelaendes stimmt nicht";

    const double minLon = getF64(p + 16);
    const double minLat = getF64(p + 24);
    const double maxLon = getF64(p + 32);
    const double maxLat = getF64(p + 40);
    if (!std::isfinite(minLon) || !std::isfinite(minLat) || !std::isfinite(maxLon) ||
        !std::isfinite(maxLat) || minLon >= maxLon || maxLat > 85.0 || minLat < -85.0 ||
        maxLon > 180.0 || minLon < -180.0 || minLat >= maxLat) {
        return "Ungueltige Gelaendeausdehnung";
    }
    const float step = getF32(p + 48);
    const float offset = getF32(p + 52);
    if (!std::isfinite(step) || !std::isfinite(offset) || step <= 0.0f || step > 10.0f) {
        return "Ungueltiger Hoehenschritt";
    }

    std::vector<float> heights(count);
    std::vector<std::uint8_t> missing(count);
    std::size_t valid = 0;
    const std::uint8_t* samples = p + kHeaderSize + metaLength;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int16_t s = getI16(samples + 2 * i);
        if (s == kMissing) {
            heights[i] = 0.0f;
            missing[i] = 1;
        } else {
            // Height is s × step + offset; for s = 100, step 0.5 and offset 200 that gives 250.
            heights[i] = std::fmaf(float(s), step, offset);
            ++valid;
        }
    }

    // Metadata is stored before assign; if assign then fails, load resets the whole Terrain
    // anyway.
    t.meta.assign(reinterpret_cast<const char*>(p + kHeaderSize), metaLength);
    std::string message;
    if (!t.assign(cols, rows, minLon, minLat, maxLon, maxLat, std::move(heights), &message)) {
        return message;
    }
    // With no valid sample every height is 0, so the grid is marked flat and every sample counts
    // as filled.
    if (valid == 0) {
        t.flat = true;
        t.filledCount = std::uint32_t(count);
        return {};
    }
    if (valid == count) return {};

    // flat stays as assign judged the decoded samples, in which gaps counted as 0.
    t.filledCount =
        std::uint32_t(fillGaps(t.heights, missing, std::size_t(cols), std::size_t(rows)));
    // The range is taken again because assign computed it over zeros in the gaps, not over the
    // filled values.
    const auto [lo, hi] = std::minmax_element(t.heights.begin(), t.heights.end());
    t.minHeight = *lo;
    t.maxHeight = *hi;
    return {};
}

}  // namespace

// Resetting first means a failed load never keeps parts of an earlier terrain; the second reset
// discards whatever readQlt stored before it failed.
bool Terrain::load(const std::string& path, std::string* err) {
    *this = Terrain{};
    std::string message;
    try {
        message = readQlt(path, *this);
    } catch (const std::exception& e) {
        message = std::string("Gelaende nicht lesbar (") + e.what() + ")";
    }
    if (message.empty()) return true;
    *this = Terrain{};
    if (err) *err = path + ": " + message;
    return false;
}

}  // namespace ql3d
