#include "ql3d/looks/look.hpp"

#include <array>

#include "ql3d/looks/colour_conversion.hpp"

namespace ql3d {

namespace {

constexpr Colour rgb(std::uint32_t value) {
    return fromHex(value, 1.0f);
}

// Colours as #RRGGBB, opaque.
constexpr std::array<Look, kLookCount> kLooks{{
    {.name = "Hell",
     .skyZenith = rgb(0xA9CBEE),
     .skyHorizon = rgb(0xF1F4F8),
     .ground = rgb(0xF0EEE9),
     .landuse = rgb(0xEBE8E2),
     .green = rgb(0xB6E39F),
     .water = rgb(0x8FCFF4),
     .streetCasing = rgb(0xDCD8D1),
     .streetMinor = rgb(0xFFFFFF),
     .streetMajor = rgb(0xFDE9B0),
     .path = rgb(0xF7F5F1),
     .buildingWall = rgb(0xE9E7E3),
     .buildingRoof = rgb(0xFBFAF8),
     .route = rgb(0x1A7CF5),
     .routeCasing = rgb(0xFFFFFF),
     .pin = rgb(0xF0443A),
     .sunStrength = 0.45f,
     .skyStrength = 0.7f,
     .bounceStrength = 0.18f,
     .sunColour = rgb(0xFFF4E4),
     .skyColour = rgb(0xE3ECF8),
     .bounceColour = rgb(0xF3EEE6),
     .fogFactor = 0.9f,
     .routeGlow = 1.0f,
     .treeCrown = rgb(0x9CD57D),
     .contactShadow = 0.75f,
     .wallGradient = 0.3f,
     .buildingScatter = 0.06f,
     .tint = rgb(0xFFF0DC),
     .tintShare = 0.45f,
     .rail = rgb(0xB9B4AD)},
    {.name = "Nacht",
     .skyZenith = rgb(0x0C1019),
     .skyHorizon = rgb(0x1F2633),
     .ground = rgb(0x1C1F25),
     .landuse = rgb(0x1E2228),
     .green = rgb(0x1A2A21),
     .water = rgb(0x0D1A29),
     .streetCasing = rgb(0x14161A),
     .streetMinor = rgb(0x3A3F47),
     .streetMajor = rgb(0x7A6238),
     .path = rgb(0x2C3037),
     .buildingWall = rgb(0x323843),
     .buildingRoof = rgb(0x474E5A),
     .route = rgb(0x3D9BFF),
     .routeCasing = rgb(0xE4F0FF),
     .pin = rgb(0xFF5D52),
     .sunStrength = 0.22f,
     .skyStrength = 0.66f,
     .bounceStrength = 0.06f,
     .sunColour = rgb(0xD0DCFF),
     .skyColour = rgb(0xAAB5C9),
     .bounceColour = rgb(0x3A4250),
     .fogFactor = 1.3f,
     .routeGlow = 2.0f,
     .treeCrown = rgb(0x2A4634),
     .contactShadow = 0.45f,
     .wallGradient = 0.3f,
     .buildingScatter = 0.08f,
     .tint = rgb(0xFFFFFF),
     .tintShare = 0.0f,
     .rail = rgb(0x4A515E)},
    {.name = "Blaupause",
     .skyZenith = rgb(0x0C2C52),
     .skyHorizon = rgb(0x16406E),
     .ground = rgb(0x123B66),
     .landuse = rgb(0x134070),
     .green = rgb(0x154573),
     .water = rgb(0x0B2F58),
     .streetCasing = rgb(0x0E335C),
     .streetMinor = rgb(0x5C92CC),
     .streetMajor = rgb(0x8DBBEA),
     .path = rgb(0x3E74AD),
     .buildingWall = rgb(0x2A6AA8),
     .buildingRoof = rgb(0x6EA4DC),
     .route = rgb(0xFFD24A),
     .routeCasing = rgb(0x0C2C52),
     .pin = rgb(0xFFFFFF),
     .sunStrength = 0.65f,
     .skyStrength = 0.45f,
     .bounceStrength = 0.12f,
     .sunColour = rgb(0xFFFFFF),
     .skyColour = rgb(0xBCD4F0),
     .bounceColour = rgb(0x6C8FB8),
     .fogFactor = 0.7f,
     .routeGlow = 1.2f,
     .treeCrown = rgb(0x2F6AA6),
     .contactShadow = 0.35f,
     .wallGradient = 0.2f,
     .buildingScatter = 0.0f,
     .tint = rgb(0xFFFFFF),
     .tintShare = 0.0f,
     .rail = rgb(0x8DBBEA)},
    {.name = "Ton",
     .skyZenith = rgb(0xE6E2DC),
     .skyHorizon = rgb(0xF3F0EB),
     .ground = rgb(0xE9E4DC),
     .landuse = rgb(0xE6E1D9),
     .green = rgb(0xE3DFD6),
     .water = rgb(0xD5D1CA),
     .streetCasing = rgb(0xDCD6CC),
     .streetMinor = rgb(0xF1EDE6),
     .streetMajor = rgb(0xF3EFE8),
     .path = rgb(0xECE7DF),
     .buildingWall = rgb(0xEEE9E1),
     .buildingRoof = rgb(0xF6F3EE),
     .route = rgb(0xE8552F),
     .routeCasing = rgb(0xFFFFFF),
     .pin = rgb(0x1D1D1F),
     .sunStrength = 0.8f,
     .skyStrength = 0.38f,
     .bounceStrength = 0.12f,
     .sunColour = rgb(0xFFF2E2),
     .skyColour = rgb(0xE6ECF4),
     .bounceColour = rgb(0xF0E8DC),
     .fogFactor = 0.8f,
     .routeGlow = 1.0f,
     .treeCrown = rgb(0xE4DFD6),
     .contactShadow = 0.5f,
     .wallGradient = 0.3f,
     .buildingScatter = 0.0f,
     .tint = rgb(0xFFFFFF),
     .tintShare = 0.0f,
     .rail = rgb(0xC9C1B4)},
}};

}  // namespace

const Look& lookFor(std::int32_t index) {
    // Compared as unsigned, so negative indices fall back as well.
    const auto i = static_cast<std::uint32_t>(index);
    return kLooks[i < kLooks.size() ? i : 0];
}

const char* lookName(std::int32_t index) {
    return lookFor(index).name;
}

}  // namespace ql3d
