#pragma once

#include <cstddef>
#include <cstdint>

// Geometry values: zigzag-encoded 32-bit deltas written as LEB128 varints of at most five bytes.
// Of a fifth byte only the low four bits carry value; a well-formed one is below 16.

namespace ql::qld {

enum class VarintEnd {
    complete,            // well-formed
    pastEnd,             // the block ended before the last byte
    wideFifthByte,       // fifth byte in 16..127: its low four bits were used
    continuedFifthByte,  // fifth byte with the high bit set
};

struct Varint {
    uint32_t value = 0;
    size_t next = 0;  // position after the bytes read
    VarintEnd end = VarintEnd::complete;
};

inline Varint readVarint(const uint8_t* data, size_t size, size_t pos) {
    Varint v;
    for (unsigned shift = 0; shift < 28; shift += 7) {
        if (pos >= size) {
            v.next = pos;
            v.end = VarintEnd::pastEnd;
            return v;
        }
        const uint8_t byte = data[pos++];
        v.value |= uint32_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80u) == 0) {
            v.next = pos;
            return v;
        }
    }
    if (pos >= size) {
        v.next = pos;
        v.end = VarintEnd::pastEnd;
        return v;
    }
    const uint8_t fifth = data[pos++];
    v.next = pos;
    if (fifth & 0x80u) {
        v.end = VarintEnd::continuedFifthByte;
        return v;
    }
    v.value |= uint32_t{fifth & 0x0Fu} << 28;
    if (fifth >= 16) v.end = VarintEnd::wideFifthByte;
    return v;
}

// The decoded delta as a 32-bit two's-complement pattern, so callers can add it without
// signed overflow.
inline uint32_t zigzagBits(uint32_t v) {
    return (v >> 1) ^ (0u - (v & 1u));
}

inline int32_t zigzagDecode(uint32_t v) {
    return static_cast<int32_t>(zigzagBits(v));
}

}  // namespace ql::qld
