#include "ql/rgba.hpp"

#include <cmath>
#include <cstdint>

namespace ql {

namespace {

// NaN fails every comparison and so lands on 0 before it could reach the integer conversion.
std::uint8_t channelByte(double c) {
    if (!(c > 0.0)) return 0;
    if (c >= 1.0) return 255;
    return static_cast<std::uint8_t>(std::floor(255.0 * c + 0.5));
}

}  // namespace

gfx::Rgba32 toRgba32(const Rgba& color, double alphaFactor) {
    return gfx::Rgba32(channelByte(color.r), channelByte(color.g), channelByte(color.b),
                       channelByte(color.a * alphaFactor));
}

}  // namespace ql
