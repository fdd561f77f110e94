#pragma once

#include <cstddef>
#include <cstdint>

namespace ql3d {

// The CRC-32 of zlib and PNG, continued from crc (0 to start), so that chained calls over
// consecutive pieces equal one call over the whole.
std::uint32_t crc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc);

}  // namespace ql3d
