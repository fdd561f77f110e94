/*
 * Loads a .qld file whole into memory and fills a Dataset from it. The header must carry the
 * magic, the current version and a quantisation of at least 1, and the file's size must equal
 * exactly the size the header implies. The record, ring, geometry and string blocks are then
 * copied out and the ring references are checked. Only then is everything moved into the dataset.
 * Every failure empties the four vectors and leaves a German message.
 */
#include "ql/dataset.hpp"

#include "file_bytes.hpp"
#include "qld_layout.hpp"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

namespace ql {

namespace {

// Copies count fixed-size entries byte for byte. This works because the record structs are
// trivially copyable and their layout is the disk layout. For count 0 nothing is copied.
template <typename T>
std::vector<T> copyEntries(const uint8_t* from, size_t count) {
    std::vector<T> entries(count);
    if (count > 0) std::memcpy(entries.data(), from, count * sizeof(T));
    return entries;
}

// Both sizes are printed through size_t. The 256-byte buffer cuts the message short when the path
// is long.
std::string sizeMismatch(uint64_t expected, uint64_t actual, const std::string& path) {
    char text[256];
    std::snprintf(text, sizeof text, "Groesse passt nicht: erwartet %zu, gelesen %zu (%s)",
                  static_cast<size_t>(expected), static_cast<size_t>(actual), path.c_str());
    return text;
}

}  // namespace

bool Dataset::load(const std::string& filePath, std::string* error) {
    const auto fail = [&](std::string message) {
        geometry = {};
        strings = {};
        records = {};
        rings = {};
        if (error) *error = std::move(message);
        return false;
    };

    std::ifstream in(filePath, std::ios::binary);
    if (!in) return fail("Datei nicht gefunden: " + filePath);
    in.seekg(0, std::ios::end);
    // tellg gives -1 when the stream has no size: that counts as too small.
    const std::streamoff size = in.tellg();
    if (size < static_cast<std::streamoff>(qld::kHeaderBytes)) {
        return fail("Datei zu klein: " + filePath);
    }
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes;
    if (!readBytes(in, static_cast<uint64_t>(size), &bytes)) {
        return fail("Datei unvollstaendig gelesen: " + filePath);
    }

    const qld::Header header = qld::readHeader(bytes.data());
    if (!qld::hasMagic(header)) return fail("keine .qld-Datei: " + filePath);
    if (header.version != qld::kVersion) {
        return fail("veraltete oder unbekannte Formatversion in " + filePath);
    }
    // The cast to a signed type makes a value with its top bit set count as below 1, so it is
    // refused.
    if (static_cast<int32_t>(header.quantisation) < 1) {
        return fail("ungueltiger Quantisierungsfaktor in " + filePath);
    }
    const uint64_t expected = qld::expectedFileSize(header);
    // Equality is required, so a file with trailing bytes is refused just like a short one.
    if (expected != bytes.size()) return fail(sizeMismatch(expected, bytes.size(), filePath));

    // The size formula holds, so every block lies inside `bytes`.
    const uint8_t* base = bytes.data();
    auto newRecords = copyEntries<CountryRecord>(base + qld::kHeaderBytes, header.recordCount);
    auto newRings = copyEntries<RingRecord>(base + qld::ringsOffset(header), header.ringCount);
    const uint8_t* geometryStart = base + qld::geometryOffset(header);
    std::vector<uint8_t> newGeometry(geometryStart, geometryStart + header.geometryBytes);
    const uint8_t* stringsStart = base + qld::stringsOffset(header);
    std::vector<char> newStrings(stringsStart, stringsStart + header.stringBytes);
    // Makes the table end with a terminator, so every in-range offset given to str yields a
    // terminated text, even when the block is empty.
    if (newStrings.empty() || newStrings.back() != '\0') newStrings.push_back('\0');

    for (const RingRecord& ring : newRings) {
        // A ring that starts beyond the geometry block fails the whole load.
        if (ring.offset > header.geometryBytes) {
            return fail("Ring zeigt ausserhalb der Geometrie: " + filePath);
        }
    }
    for (const CountryRecord& record : newRecords) {
        // The sum is taken in 64 bits so it cannot wrap. firstRing 4294967295 with ringCount 2
        // gives 4294967297, not 1.
        if (uint64_t{record.firstRing} + record.ringCount > newRings.size()) {
            return fail("Land verweist auf nicht vorhandene Ringe: " + filePath);
        }
    }

    // The old contents are replaced only after every check has passed. path, reserved1,
    // quantisation and pointCount are written only here, on success.
    geometry = std::move(newGeometry);
    strings = std::move(newStrings);
    records = std::move(newRecords);
    rings = std::move(newRings);
    path = filePath;
    reserved1 = header.reserved1;
    quantisation = header.quantisation;
    pointCount = header.pointCount;
    if (error) error->clear();
    return true;
}

}  // namespace ql
