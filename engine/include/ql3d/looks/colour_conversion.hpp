#pragma once

#include <cstdint>

#include "ql3d/colour.hpp"

namespace ql3d {

// The colour of a 24-bit value 0xRRGGBB, each channel byte / 255, with the given alpha.
constexpr Colour fromHex(std::uint32_t rgb, float alpha) {
    return {static_cast<float>((rgb >> 16) & 0xFFu) / 255.0f,
            static_cast<float>((rgb >> 8) & 0xFFu) / 255.0f,
            static_cast<float>(rgb & 0xFFu) / 255.0f, alpha};
}

// Red, green and blue from sRGB to linear light; alpha unchanged. Shading works in linear
// light, so every sRGB colour goes through this before it reaches the GPU.
Colour linear(Colour c);

}  // namespace ql3d
