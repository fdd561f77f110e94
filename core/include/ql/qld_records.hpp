#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The two fixed-size entries of a .qld map-data file. They are read from and written to the
// file as raw bytes, so their layout here is the layout on disk.
//
//   CountryRecord (96 bytes)                       RingRecord (16 bytes)
//    0 name           4 code        8..16 reserved  0 pointCount  4 offset
//   20 attribute     24 attributes3d               8 kind       12 group
//   28 featureClass  32 firstRing   36 ringCount
//   40 rank (f64)    48 reservedValue (f64)
//   56 anchorLon/Lat, 64 minLon, minLat, maxLon, maxLat (f32)
//   80 sortKey, minZoom, maxZoom (f32)             92 displayName

namespace ql {

static_assert(std::endian::native == std::endian::little,
              "map-data files are little-endian and read in bulk");

struct CountryRecord {
    // String offsets into the string table.
    uint32_t name = 0;
    uint32_t code = 0;
    uint32_t reservedText1 = 0;
    uint32_t reservedText2 = 0;
    uint32_t reservedText3 = 0;
    uint32_t attribute = 0;
    uint32_t attributes3d = 0;
    uint32_t featureClass = 0;
    // The record's consecutive ring entries.
    uint32_t firstRing = 0;
    uint32_t ringCount = 0;
    double rank = 0.0;
    double reservedValue = 0.0;
    float anchorLon = 0.0f;
    float anchorLat = 0.0f;
    float minLon = 0.0f;
    float minLat = 0.0f;
    float maxLon = 0.0f;
    float maxLat = 0.0f;
    float sortKey = 0.0f;
    float minZoom = 0.0f;
    float maxZoom = 0.0f;
    // When it names the empty text, `name` stands in its place.
    uint32_t displayName = 0;
};

// kind: 0 outer ring, 1 hole, 2 open line (bit 1 marks a line, bit 0 a hole).
// group: the same value for an outer ring and its holes.
struct RingRecord {
    uint32_t pointCount = 0;
    uint32_t offset = 0;  // byte offset of the first point in the geometry block
    uint32_t kind = 0;
    uint32_t group = 0;
};

static_assert(sizeof(CountryRecord) == 96);
static_assert(sizeof(RingRecord) == 16);
static_assert(std::is_trivially_copyable_v<CountryRecord>);
static_assert(std::is_trivially_copyable_v<RingRecord>);
static_assert(offsetof(CountryRecord, rank) == 40);
static_assert(offsetof(CountryRecord, anchorLon) == 56);
static_assert(offsetof(CountryRecord, sortKey) == 80);
static_assert(offsetof(CountryRecord, displayName) == 92);
static_assert(offsetof(RingRecord, group) == 12);

}  // namespace ql
