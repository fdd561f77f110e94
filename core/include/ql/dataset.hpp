#pragma once

#include "ql/point.hpp"
#include "ql/qld_records.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace ql {

// One loaded .qld map-data file. Geometry stays encoded and is decoded ring by ring on demand.
// After a successful load the const operations may run on several threads at once.
struct Dataset {
    std::vector<uint8_t> geometry;
    // Never empty after a successful load, and always ends with a NUL byte.
    std::vector<char> strings;
    std::vector<CountryRecord> records;
    std::vector<RingRecord> rings;
    std::string path;
    uint32_t reserved1 = 0;
    uint32_t quantisation = 1;  // integer units per degree
    uint32_t pointCount = 0;

    // Lenient load of a whole file: layout, sizes and references only. On failure the four
    // vectors are emptied and the other fields keep their values.
    bool load(const std::string& path, std::string* error = nullptr);

    // The text at a byte offset of the string table, or a static empty text when the offset is
    // out of range. Offsets need not point at the start of a text.
    const char* str(uint32_t offset) const;

    // Replaces `out` with the ring's points. Damaged geometry yields fewer points, never an error.
    void decodeRing(const RingRecord& ring, std::vector<Point>* out) const;

    // Index of the record named or coded by the query, or -1. `fuzzy` (may be null) tells
    // whether the match came from the substring pass, which `exactOnly` skips.
    int findCountry(const std::string& query, bool* fuzzy, bool exactOnly) const;

    // Index of the most important record named by the query, or -1.
    int findPlace(const std::string& query, bool exactOnly) const;
};

}  // namespace ql
