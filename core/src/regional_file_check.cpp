/*
 * Strictly checks a regional .qld file before it is loaded. It reads the whole file into memory
 * and checks the header against the fixed format and limits. It then walks every record and every
 * ring, decoding each ring's varint geometry to prove that the points lie on the earth and fill
 * the geometry block exactly. checkRegionalFile does the work and lets filesystem and stream
 * exceptions escape; validateRegionalFile catches any std::exception and turns it into an error
 * message.
 */
#include "ql/regional_file_check.hpp"

#include "file_bytes.hpp"
#include "ql/qld_records.hpp"
#include "qld_layout.hpp"
#include "qld_varint.hpp"

#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>

namespace ql {

namespace {

// 32 << 20 is 33,554,432 bytes, checked before any buffer is filled.
constexpr uint64_t kMaxFileBytes = uint64_t{32} << 20;
// Coordinates count in millionths of a degree, so 180 degrees is 180,000,000 units, the bound the
// running longitude sums are held to below.
constexpr uint32_t kQuantisation = 1000000;
constexpr uint32_t kMaxRecords = 150000;
constexpr uint32_t kMaxRings = 250000;
constexpr uint32_t kMaxPoints = 1000000;
constexpr int64_t kMaxLonUnits = 180000000;
constexpr int64_t kMaxLatUnits = 90000000;

// Every text field is an offset into the string table and must fall inside it: with stringBytes
// 10, offset 9 passes and 10 fails. With the table's final zero byte, checked by the caller, a
// string read from any such offset ends inside the table.
bool textsInRange(const CountryRecord& r, uint32_t stringBytes) {
    for (uint32_t offset : {r.name, r.code, r.reservedText1, r.reservedText2, r.reservedText3,
                            r.attribute, r.attributes3d, r.featureClass, r.displayName}) {
        if (offset >= stringBytes) return false;
    }
    return true;
}

// The anchor only has to be finite; the box must lie within plus or minus 180 and 90 degrees and
// must not be inverted, though a zero-width box passes.
bool coordinatesValid(const CountryRecord& r) {
    for (float v : {r.anchorLon, r.anchorLat, r.minLon, r.minLat, r.maxLon, r.maxLat}) {
        if (!std::isfinite(v)) return false;
    }
    return r.minLon >= -180.0f && r.maxLon <= 180.0f && r.minLat >= -90.0f && r.maxLat <= 90.0f &&
           r.minLon <= r.maxLon && r.minLat <= r.maxLat;
}

// Rings must sit back to back in file order: each offset must equal where the previous ring's
// points ended, so a gap or overlap fails. Kind 2 is an open line needing two points; kinds 0 and
// 1 are closed and need three.
bool ringShapeValid(const RingRecord& ring, uint64_t position) {
    if (ring.offset != position || ring.pointCount > kMaxPoints || ring.kind > 2) return false;
    const uint32_t minimum = (ring.kind & 2u) ? 2 : 3;
    return ring.pointCount >= minimum;
}

}  // namespace

bool checkRegionalFile(const std::string& path, std::string* error) {
    const auto fail = [&](const char* message) {
        if (error) *error = std::string(message) + ": " + path;
        return false;
    };

    // Throws for a missing file; the exception reaches validateRegionalFile.
    const std::uintmax_t size = std::filesystem::file_size(path);
    if (size < qld::kHeaderBytes || size > kMaxFileBytes) {
        return fail("Regiondatei zu klein oder groesser als 32 MiB");
    }
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in || !readBytes(in, size, &bytes)) return fail("Regiondatei unvollstaendig");
    }

    const qld::Header header = qld::readHeader(bytes.data());
    // Matching the real size ties every block offset to the buffer, so all later reads at
    // header-derived offsets stay inside bytes.
    if (!qld::hasMagic(header) || header.version != qld::kVersion ||
        header.quantisation != kQuantisation || qld::expectedFileSize(header) != size) {
        return fail("Ungueltiges regionales QLD-Format");
    }
    if (header.recordCount > kMaxRecords || header.ringCount > kMaxRings ||
        header.pointCount > kMaxPoints || header.stringBytes == 0) {
        return fail("Region enthaelt zu viele Eintraege oder Punkte");
    }
    // stringBytes is nonzero here, so stringsOffset is below size; both the table's first byte and
    // the file's last byte must be zero.
    if (bytes[qld::stringsOffset(header)] != 0 || bytes.back() != 0) {
        return fail("Ungueltige Region-Strings");
    }

    for (uint32_t i = 0; i < header.recordCount; ++i) {
        CountryRecord record;
        std::memcpy(&record, bytes.data() + qld::kHeaderBytes + size_t{i} * qld::kRecordBytes,
                    sizeof record);
        // Summed in 64 bits so that a large firstRing plus ringCount cannot wrap and slip under
        // the limit.
        if (uint64_t{record.firstRing} + record.ringCount > header.ringCount) {
            return fail("Nicht vorhandener Regionring");
        }
        if (!textsInRange(record, header.stringBytes)) return fail("Ungueltiger Textverweis");
        if (!coordinatesValid(record)) return fail("Ungueltige regionale Koordinaten");
    }

    const uint8_t* geometry = bytes.data() + qld::geometryOffset(header);
    const size_t geometrySize = header.geometryBytes;
    const uint8_t* ringEntries = bytes.data() + qld::ringsOffset(header);
    // Offset inside the geometry block; it carries on from ring to ring.
    size_t position = 0;
    uint64_t totalPoints = 0;
    for (uint32_t i = 0; i < header.ringCount; ++i) {
        RingRecord ring;
        std::memcpy(&ring, ringEntries + size_t{i} * qld::kRingBytes, sizeof ring);
        if (!ringShapeValid(ring, position)) return fail("Ungueltiger Regionring");
        // The cumulative cap is tested before adding, so the total never exceeds kMaxPoints.
        if (totalPoints + ring.pointCount > kMaxPoints) {
            return fail("Region hat zu viele Geometriepunkte");
        }
        totalPoints += ring.pointCount;
        // Both sums stay far from overflow: each step adds a 32-bit delta to a value that
        // was within the earth's range.
        int64_t lon = 0;
        int64_t lat = 0;
        for (uint32_t k = 0; k < ring.pointCount; ++k) {
            const qld::Varint x = qld::readVarint(geometry, geometrySize, position);
            // Only complete varints pass here, whereas ring decoding also accepts a wide fifth
            // byte.
            if (x.end != qld::VarintEnd::complete) return fail("Beschaedigte Regiongeometrie");
            const qld::Varint y = qld::readVarint(geometry, geometrySize, x.next);
            if (y.end != qld::VarintEnd::complete) return fail("Beschaedigte Regiongeometrie");
            position = y.next;
            // The sums restart at zero for each ring, so a ring's first delta is its absolute
            // first point.
            lon += qld::zigzagDecode(x.value);
            lat += qld::zigzagDecode(y.value);
            if (lon < -kMaxLonUnits || lon > kMaxLonUnits || lat < -kMaxLatUnits ||
                lat > kMaxLatUnits) {
                return fail("Regiongeometrie ausserhalb der Erde");
            }
        }
    }
    // Trailing geometry bytes, or a point total that differs from the header, fail.
    if (totalPoints != header.pointCount || position != geometrySize) {
        return fail("Regiongeometrie ist unvollstaendig");
    }
    return true;
}

// Turns any exception thrown while reading, such as a missing file, into a false result with a
// message.
bool validateRegionalFile(const std::string& path, std::string* error) {
    try {
        return checkRegionalFile(path, error);
    } catch (const std::exception& e) {
        if (error) *error = std::string("Datei nicht lesbar: ") + e.what();
        return false;
    }
}

}  // namespace ql
