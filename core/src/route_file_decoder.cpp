/*
 * Validates and decodes one route package file held in memory. The checks run in a fixed order:
 * size bounds, then the header's format fields and file size, then the counts allowed for the
 * kind. After that come the string table's NUL bounds and each record's floats, ring reference and
 * text offsets. For stations, each name must be valid UTF-8 and each box must collapse to its
 * anchor. For a route, the single ring is checked and its geometry decoded as zigzag varint deltas
 * accumulated in micro-degree units. The output is written only after every check has passed.
 */
#include "route_file_decoder.hpp"

#include "qld_varint.hpp"
#include "utf8_label.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ql {

namespace {

constexpr size_t kMinFileBytes = qld::kHeaderBytes;
// 64 MiB, the limit the error message names.
constexpr size_t kMaxFileBytes = size_t{64} << 20;
constexpr uint32_t kQuantisation = 1000000;
constexpr uint32_t kMinStations = 2;
constexpr uint32_t kMaxStations = 32;
constexpr uint32_t kMinRoutePoints = 2;
constexpr uint32_t kMaxRoutePoints = 1000000;
constexpr uint32_t kOpenLine = 2;
constexpr int64_t kMaxLonUnits = 180000000;
constexpr int64_t kMaxLatUnits = 90000000;
// A name is checked up to 2048 bytes; one more byte tells a longer one apart.
constexpr size_t kNameScanBytes = 2049;

bool countsValid(const qld::Header& h, RouteFileKind kind) {
    if (kind == RouteFileKind::stations) {
        // Stations carry no rings, points or geometry bytes at all.
        return h.recordCount >= kMinStations && h.recordCount <= kMaxStations && h.ringCount == 0 &&
               h.pointCount == 0 && h.geometryBytes == 0;
    }
    return h.recordCount == 1 && h.ringCount == 1 && h.pointCount >= kMinRoutePoints &&
           h.pointCount <= kMaxRoutePoints;
}

bool floatsValid(const CountryRecord& r) {
    for (double v : {double{r.anchorLon}, double{r.anchorLat}, double{r.minLon}, double{r.minLat},
                     double{r.maxLon}, double{r.maxLat}, r.rank, r.reservedValue, double{r.sortKey},
                     double{r.minZoom}, double{r.maxZoom}}) {
        if (!std::isfinite(v)) return false;
    }
    // Coordinates must be on the earth, and the box must not be inverted.
    return std::fabs(r.anchorLon) <= 180.0f && std::fabs(r.anchorLat) <= 90.0f &&
           r.minLon >= -180.0f && r.maxLon <= 180.0f && r.minLat >= -90.0f && r.maxLat <= 90.0f &&
           r.minLon <= r.maxLon && r.minLat <= r.maxLat;
}

bool ringsValid(const CountryRecord& r, RouteFileKind kind) {
    // The route's record owns ring 0, and station records own none.
    const uint32_t expected = kind == RouteFileKind::route ? 1 : 0;
    return r.firstRing == 0 && r.ringCount == expected;
}

// Every offset below `stringBytes` is followed by a NUL inside the table, because the table
// ends the file and the file's last byte was checked to be NUL.
bool textsValid(const CountryRecord& r, uint32_t stringBytes) {
    for (uint32_t offset : {r.name, r.code, r.reservedText1, r.reservedText2, r.reservedText3,
                            r.attribute, r.attributes3d, r.featureClass, r.displayName}) {
        if (offset >= stringBytes) return false;
    }
    return true;
}

bool boxIsAnchor(const CountryRecord& r) {
    return r.minLon == r.anchorLon && r.maxLon == r.anchorLon && r.minLat == r.anchorLat &&
           r.maxLat == r.anchorLat;
}

// The text at `offset`, up to its NUL or kNameScanBytes, whichever comes first.
std::string textAt(const uint8_t* table, size_t tableBytes, uint32_t offset) {
    const char* start = reinterpret_cast<const char*>(table) + offset;
    // offset is below tableBytes here, so limit is at least 1; an offset on the table's last byte
    // reads just its NUL.
    const size_t limit = std::min(tableBytes - offset, kNameScanBytes);
    const void* nul = std::memchr(start, 0, limit);
    const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - start) : limit;
    return std::string(start, length);
}

}  // namespace

bool decodeRouteFile(const std::vector<unsigned char>& image, RouteFileKind kind,
                     DecodedRouteFile* out, std::string* error) {
    // error may be null, and out stays untouched on any failure.
    const auto fail = [&](const char* message) {
        if (error) *error = message;
        return false;
    };
    const bool isRoute = kind == RouteFileKind::route;

    if (image.size() < kMinFileBytes || image.size() > kMaxFileBytes) {
        return fail("Routendatei ist unvollstaendig oder groesser als 64 MiB.");
    }
    const uint8_t* bytes = image.data();
    const qld::Header header = qld::readHeader(bytes);
    if (!qld::hasMagic(header) || header.version != qld::kVersion ||
        header.quantisation != kQuantisation || header.stringBytes == 0 ||
        qld::expectedFileSize(header) != image.size()) {
        return fail("Ungueltiges QLD-Routenformat.");
    }
    if (!countsValid(header, kind)) {
        return fail(
            isRoute ? "route.qld muss genau einen Linienzug mit 2 bis 1000000 Punkten enthalten."
                    : "stations.qld muss 2 bis 32 reine Punkt-Stationen enthalten.");
    }
    const size_t stringsAt = static_cast<size_t>(qld::stringsOffset(header));
    // Together with the offset check in textsValid, these NULs make every referenced text end
    // inside the table.
    if (bytes[stringsAt] != 0 || image.back() != 0) {
        return fail("Ungueltiger Stringbereich im Routenpaket.");
    }

    DecodedRouteFile decoded;
    decoded.header = header;
    decoded.records.resize(header.recordCount);  // at most 32, checked above
    // Copies the record block as raw bytes into the record structs.
    std::memcpy(decoded.records.data(), bytes + qld::kHeaderBytes,
                decoded.records.size() * qld::kRecordBytes);
    for (const CountryRecord& r : decoded.records) {
        if (!floatsValid(r) || !ringsValid(r, kind)) {
            return fail("Ungueltige Koordinaten oder Ringverweise im Routenpaket.");
        }
        if (!textsValid(r, header.stringBytes)) {
            return fail("Ungueltiger Textverweis im Routenpaket.");
        }
        // Reads up to 2049 bytes, so isValidUtf8Label sees a name that is too long and rejects it.
        std::string name = textAt(bytes + stringsAt, header.stringBytes, r.name);
        if (!isRoute) {
            if (!isValidUtf8Label(name)) {
                return fail("Stationsnamen muessen gueltiges UTF-8 mit 1 bis 2048 Bytes sein.");
            }
            if (!boxIsAnchor(r)) {
                return fail(
                    "Stationsgeometrie muss den tatsaechlichen eingerasteten Punkt beschreiben.");
            }
        }
        // names stays index-aligned with records.
        decoded.names.push_back(std::move(name));
    }

    if (isRoute) {
        RingRecord ring;
        std::memcpy(&ring, bytes + qld::ringsOffset(header), sizeof ring);
        if (ring.pointCount != header.pointCount || ring.offset != 0 || ring.kind != kOpenLine ||
            ring.group != 0) {
            return fail("Routengeometrie muss ein einzelner offener Linienzug sein.");
        }
        const uint8_t* geometry = bytes + qld::geometryOffset(header);
        const size_t geometrySize = header.geometryBytes;
        // Each point takes at least two bytes, so a damaged count cannot reserve much more
        // than the block holds.
        decoded.points.reserve(std::min<size_t>(header.pointCount, geometrySize / 2));
        size_t position = 0;
        int64_t lon = 0;
        int64_t lat = 0;
        // Each point is two varints, x then y, read back to back.
        for (uint32_t k = 0; k < header.pointCount; ++k) {
            const qld::Varint x = qld::readVarint(geometry, geometrySize, position);
            if (x.end != qld::VarintEnd::complete) {
                return fail("Beschaedigte oder unvollstaendige Routengeometrie.");
            }
            const qld::Varint y = qld::readVarint(geometry, geometrySize, x.next);
            if (y.end != qld::VarintEnd::complete) {
                return fail("Beschaedigte oder unvollstaendige Routengeometrie.");
            }
            position = y.next;
            // Each step adds a 32-bit delta to a value within the earth's range: no overflow.
            lon += qld::zigzagDecode(x.value);
            // The first delta counts from (0, 0). For example, 13400000 and then a delta of -1000
            // give 13399000 units, which is 13.399 degrees.
            lat += qld::zigzagDecode(y.value);
            // Checked after every point, so decoding stops at the first coordinate off the earth.
            if (lon < -kMaxLonUnits || lon > kMaxLonUnits || lat < -kMaxLatUnits ||
                lat > kMaxLatUnits) {
                return fail("Routengeometrie liegt ausserhalb gueltiger Erdkoordinaten.");
            }
            decoded.points.push_back({static_cast<double>(lon) / kQuantisation,
                                      static_cast<double>(lat) / kQuantisation});
        }
        // The declared point count must use up the geometry block exactly.
        if (position != geometrySize) {
            return fail("Unerwartete Restdaten in der Routengeometrie.");
        }
    }

    *out = std::move(decoded);
    return true;
}

}  // namespace ql
