#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The block layout of a .qld file, shared by the lenient load and the strict check:
//
//   offset 0    header, 40 bytes
//          40   records, recordCount x 96 bytes
//               ring entries, ringCount x 16 bytes
//               geometry block, geometryBytes bytes
//               string table, stringBytes bytes (ends the file)

namespace ql::qld {

inline constexpr size_t kHeaderBytes = 40;
inline constexpr size_t kRecordBytes = 96;
inline constexpr size_t kRingBytes = 16;
inline constexpr uint32_t kVersion = 3;

struct Header {
    char magic[4];
    uint32_t version;
    uint32_t reserved1;
    uint32_t recordCount;
    uint32_t ringCount;
    uint32_t pointCount;
    uint32_t geometryBytes;
    uint32_t stringBytes;
    uint32_t quantisation;
    uint32_t reserved2;
};
static_assert(sizeof(Header) == kHeaderBytes);

// `bytes` holds at least kHeaderBytes.
inline Header readHeader(const uint8_t* bytes) {
    Header header;
    std::memcpy(&header, bytes, sizeof header);
    return header;
}

inline bool hasMagic(const Header& header) {
    return std::memcmp(header.magic, "QLD1", 4) == 0;
}

inline uint64_t ringsOffset(const Header& h) {
    return kHeaderBytes + uint64_t{kRecordBytes} * h.recordCount;
}

inline uint64_t geometryOffset(const Header& h) {
    return ringsOffset(h) + uint64_t{kRingBytes} * h.ringCount;
}

inline uint64_t stringsOffset(const Header& h) {
    return geometryOffset(h) + h.geometryBytes;
}

// The size a file with this header must have; cannot overflow 64 bits.
inline uint64_t expectedFileSize(const Header& h) {
    return stringsOffset(h) + h.stringBytes;
}

}  // namespace ql::qld
