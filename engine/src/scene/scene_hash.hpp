#pragma once

#include <cstdint>

namespace ql3d {

// A number in [0, 1) from a 32-bit value; gives building tints and tree placements that are the
// same on every build of the same package.
inline double sceneHash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    return static_cast<double>((x & 0xFFFFFFu) ^ (x >> 16)) / 16777216.0;
}

}  // namespace ql3d
