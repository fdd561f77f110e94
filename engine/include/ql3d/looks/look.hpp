#pragma once

#include <cstdint>

#include "ql3d/colour.hpp"

namespace ql3d {

// One of the fixed colour and light schemes of the map. Colours are opaque sRGB; convert them
// with linear() before they reach the GPU.
struct Look {
    const char* name = "";
    Colour skyZenith;
    Colour skyHorizon;  // also the fog colour
    Colour ground;      // base plate, terrain and contact shadows
    Colour landuse;
    Colour green;
    Colour water;
    Colour streetCasing;
    Colour streetMinor;
    Colour streetMajor;  // blended with streetMinor by the road's importance
    Colour path;
    Colour buildingWall;
    Colour buildingRoof;
    Colour route;  // when no own route colour is chosen
    Colour routeCasing;
    Colour pin;  // when no own pin colour is chosen
    float sunStrength = 0.0f;
    float skyStrength = 0.0f;
    float bounceStrength = 0.0f;
    Colour sunColour;
    Colour skyColour;
    Colour bounceColour;
    float fogFactor = 0.0f;  // multiplies the fog density
    float routeGlow = 0.0f;
    Colour treeCrown;
    float contactShadow = 0.0f;
    float wallGradient = 0.0f;     // darkening of walls towards their foot
    float buildingScatter = 0.0f;  // brightness scatter per building
    Colour tint;                   // warm facade tone, a factor
    float tintShare = 0.0f;        // share of tinted buildings
    Colour rail;
};

inline constexpr std::int32_t kLookCount = 4;

// The look of an index 0 "Hell", 1 "Nacht", 2 "Blaupause", 3 "Ton"; any other index gives
// look 0.
const Look& lookFor(std::int32_t index);

// The look's name, with the same fallback to look 0.
const char* lookName(std::int32_t index);

}  // namespace ql3d
