#pragma once

#include <cstdint>
#include <istream>
#include <vector>

namespace ql {

// Reads `size` bytes from the stream's current position into `out`. The buffer grows with
// the bytes that actually arrive, so a size that a file system reports wrongly (a directory
// can claim 2^63 - 1 bytes) never becomes one huge allocation. False when fewer bytes arrive.
bool readBytes(std::istream& in, uint64_t size, std::vector<uint8_t>* out);

}  // namespace ql
