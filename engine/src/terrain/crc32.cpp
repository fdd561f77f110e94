#include "ql3d/crc32.hpp"

#include <array>

namespace ql3d {

namespace {

using Table = std::array<std::uint32_t, 256>;

// Built once; the initialisation of a function-local static is safe against concurrent first
// calls.
const Table& crcTable() {
    static const Table table = [] {
        Table t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

}  // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc) {
    if (length == 0) return crc;
    const Table& table = crcTable();
    std::uint32_t c = ~crc;
    for (std::size_t i = 0; i < length; ++i) c = table[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    return ~c;
}

}  // namespace ql3d
