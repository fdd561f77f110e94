/*
 * Fills a byte vector from a stream in slices of at most 1 MiB, reserving no more than 64 MiB
 * ahead, so memory follows the bytes that really arrive.
 */
#include "file_bytes.hpp"

#include <algorithm>

namespace ql {

namespace {
constexpr uint64_t kChunkBytes = uint64_t{1} << 20;
constexpr uint64_t kFirstReserve = uint64_t{64} << 20;
}  // namespace

bool readBytes(std::istream& in, uint64_t size, std::vector<uint8_t>* out) {
    out->clear();
    out->reserve(static_cast<size_t>(std::min(size, kFirstReserve)));
    uint64_t remaining = size;
    while (remaining > 0) {
        const size_t chunk = static_cast<size_t>(std::min(remaining, kChunkBytes));
        const size_t start = out->size();
        out->resize(start + chunk);
        in.read(reinterpret_cast<char*>(out->data() + start), static_cast<std::streamsize>(chunk));
        const size_t got = static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0));
        // Example: size 2.5 MiB and a stream that ends after 1.2 MiB; the second slice gets only
        // 0.2 MiB, the vector is cut to 1.2 MiB and the result is false.
        if (got < chunk) {
            out->resize(start + got);
            return false;
        }
        remaining -= chunk;
    }
    return true;
}

}  // namespace ql
