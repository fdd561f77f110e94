#pragma once

// Byte layout of a QLT1 terrain file, shared by its reader and writer. Little-endian throughout:
//
//    0  "QLT1"             16  f64 minLon         48  f32 heightStep
//    4  u32 version = 1    24  f64 minLat         52  f32 heightOffset
//    8  i32 cols           32  f64 maxLon         56  u32 noData (32768, not read)
//   12  i32 rows           40  f64 maxLat         60  u32 metaLength
//   64  meta bytes, then cols * rows i16 samples row by row from the south, then u32 CRC-32
//       of everything before it.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace ql3d::qlt {

inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::size_t kTrailerSize = 4;
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::int32_t kMinSide = 2;
inline constexpr std::int32_t kMaxSide = 4096;
inline constexpr std::uint32_t kMaxMetaLength = 65536;
inline constexpr std::uintmax_t kMaxFileSize = 64u * 1024u * 1024u;
inline constexpr std::uint32_t kNoDataWord = 32768;
inline constexpr std::int16_t kMissing = -32768;

inline std::uint32_t getU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline std::uint64_t getU64(const std::uint8_t* p) {
    return std::uint64_t(getU32(p)) | std::uint64_t(getU32(p + 4)) << 32;
}

inline std::int32_t getI32(const std::uint8_t* p) {
    return std::bit_cast<std::int32_t>(getU32(p));
}
inline float getF32(const std::uint8_t* p) {
    return std::bit_cast<float>(getU32(p));
}
inline double getF64(const std::uint8_t* p) {
    return std::bit_cast<double>(getU64(p));
}

inline std::int16_t getI16(const std::uint8_t* p) {
    return std::bit_cast<std::int16_t>(std::uint16_t(p[0] | p[1] << 8));
}

inline void putU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

inline void putU64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

inline void putI32(std::uint8_t* p, std::int32_t v) {
    putU32(p, std::bit_cast<std::uint32_t>(v));
}
inline void putF32(std::uint8_t* p, float v) {
    putU32(p, std::bit_cast<std::uint32_t>(v));
}
inline void putF64(std::uint8_t* p, double v) {
    putU64(p, std::bit_cast<std::uint64_t>(v));
}

inline void putI16(std::uint8_t* p, std::int16_t v) {
    const auto u = std::bit_cast<std::uint16_t>(v);
    p[0] = std::uint8_t(u);
    p[1] = std::uint8_t(u >> 8);
}

}  // namespace ql3d::qlt
