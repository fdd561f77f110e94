/*
 * Packs a straight-alpha colour into one 0xAARRGGBB word and reads each channel back by shifting.
 */
#pragma once

#include <cstdint>

namespace gfx {

// A colour as one 32-bit value 0xAARRGGBB, not premultiplied.
struct Rgba32 {
    std::uint32_t value = 0;

    constexpr Rgba32() = default;
    constexpr explicit Rgba32(std::uint32_t argb) : value(argb) {}
    // Alpha defaults to opaque: Rgba32(255, 128, 0) gives 0xFFFF8000, and r() then yields 255.
    constexpr Rgba32(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
        : value(std::uint32_t{a} << 24 | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b) {}

    constexpr std::uint8_t r() const { return static_cast<std::uint8_t>(value >> 16); }
    constexpr std::uint8_t g() const { return static_cast<std::uint8_t>(value >> 8); }
    constexpr std::uint8_t b() const { return static_cast<std::uint8_t>(value); }
    constexpr std::uint8_t a() const { return static_cast<std::uint8_t>(value >> 24); }
};

}  // namespace gfx
