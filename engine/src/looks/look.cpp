#include "ql3d/looks/look.hpp"

#include <array>

#include "ql3d/looks/colour_conversion.hpp"

namespace ql3d {

namespace {

constexpr Colour rgb(std::uint32_t value) { return fromHex(value, 1.0f); }

// Field order as in Look: name, sky zenith and horizon, ground, landuse, green, water, street
// casing, minor and major, path, building wall and roof, route, route casing, pin, the three
// light strengths and colours, fog factor, route glow, tree crown, contact shadow, wall
// gradient, building scatter, tint, tint share, rail.
constexpr std::array<Look, kLookCount> kLooks{{
    {"Hell", rgb(0xA9CBEE), rgb(0xF1F4F8), rgb(0xF0EEE9), rgb(0xEBE8E2), rgb(0xB6E39F),
     rgb(0x8FCFF4), rgb(0xDCD8D1), rgb(0xFFFFFF), rgb(0xFDE9B0), rgb(0xF7F5F1), rgb(0xE9E7E3),
     rgb(0xFBFAF8), rgb(0x1A7CF5), rgb(0xFFFFFF), rgb(0xF0443A), 0.45f, 0.7f, 0.18f,
     rgb(0xFFF4E4), rgb(0xE3ECF8), rgb(0xF3EEE6), 0.9f, 1.0f, rgb(0x9CD57D), 0.75f, 0.3f, 0.06f,
     rgb(0xFFF0DC), 0.45f, rgb(0xB9B4AD)},
    {"Nacht", rgb(0x0C1019), rgb(0x1F2633), rgb(0x1C1F25), rgb(0x1E2228), rgb(0x1A2A21),
     rgb(0x0D1A29), rgb(0x14161A), rgb(0x3A3F47), rgb(0x7A6238), rgb(0x2C3037), rgb(0x323843),
     rgb(0x474E5A), rgb(0x3D9BFF), rgb(0xE4F0FF), rgb(0xFF5D52), 0.22f, 0.66f, 0.06f,
     rgb(0xD0DCFF), rgb(0xAAB5C9), rgb(0x3A4250), 1.3f, 2.0f, rgb(0x2A4634), 0.45f, 0.3f, 0.08f,
     rgb(0xFFFFFF), 0.0f, rgb(0x4A515E)},
    {"Blaupause", rgb(0x0C2C52), rgb(0x16406E), rgb(0x123B66), rgb(0x134070), rgb(0x154573),
     rgb(0x0B2F58), rgb(0x0E335C), rgb(0x5C92CC), rgb(0x8DBBEA), rgb(0x3E74AD), rgb(0x2A6AA8),
     rgb(0x6EA4DC), rgb(0xFFD24A), rgb(0x0C2C52), rgb(0xFFFFFF), 0.65f, 0.45f, 0.12f,
     rgb(0xFFFFFF), rgb(0xBCD4F0), rgb(0x6C8FB8), 0.7f, 1.2f, rgb(0x2F6AA6), 0.35f, 0.2f, 0.0f,
     rgb(0xFFFFFF), 0.0f, rgb(0x8DBBEA)},
    {"Ton", rgb(0xE6E2DC), rgb(0xF3F0EB), rgb(0xE9E4DC), rgb(0xE6E1D9), rgb(0xE3DFD6),
     rgb(0xD5D1CA), rgb(0xDCD6CC), rgb(0xF1EDE6), rgb(0xF3EFE8), rgb(0xECE7DF), rgb(0xEEE9E1),
     rgb(0xF6F3EE), rgb(0xE8552F), rgb(0xFFFFFF), rgb(0x1D1D1F), 0.8f, 0.38f, 0.12f,
     rgb(0xFFF2E2), rgb(0xE6ECF4), rgb(0xF0E8DC), 0.8f, 1.0f, rgb(0xE4DFD6), 0.5f, 0.3f, 0.0f,
     rgb(0xFFFFFF), 0.0f, rgb(0xC9C1B4)},
}};

}  // namespace

const Look& lookFor(std::int32_t index) {
    // Compared as unsigned, so negative indices fall back as well.
    const auto i = static_cast<std::uint32_t>(index);
    return kLooks[i < kLooks.size() ? i : 0];
}

const char* lookName(std::int32_t index) { return lookFor(index).name; }

}  // namespace ql3d
