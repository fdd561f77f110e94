#pragma once

#include <array>
#include <cstddef>

namespace ql3d {

// The constant blocks handed to the shader programs: little-endian 32-bit floats, a float4 is
// 16 bytes, a float4x4 64 bytes in column-major order. Offsets, sizes and zero lanes are GPU
// formats: the shader source declares the same layouts.
struct Float4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

using Float4x4 = std::array<float, 16>;

//   0 viewProj     64 shadowViewProj   128 skyRay      192 eye        208 sunDir
// 224 sunColour   240 skyLight         256 bounce      272 fog        288 params
// 304 params2     320 shadow           336 route       352 routeColour
// 368 routeCasing 384 skyZenith        400 skyHorizon  416 viewport   432 style   448 tint
struct FrameU {
    Float4x4 viewProj{};
    Float4x4 shadowViewProj{};
    Float4x4 skyRay{};
    Float4 eye;
    Float4 sunDir;
    Float4 sunColour;
    Float4 skyLight;
    Float4 bounce;
    Float4 fog;
    Float4 params;
    Float4 params2;
    Float4 shadow;
    Float4 route;
    Float4 routeColour;
    Float4 routeCasing;
    Float4 skyZenith;
    Float4 skyHorizon;
    Float4 viewport;
    Float4 style;
    Float4 tint;
};

// Draw kinds of DrawU params.y.
enum DrawKind : int {
    kDrawArea = 0,
    kDrawTerrain = 1,
    kDrawBasePlane = 2,
    kDrawRoad = 3,
    kDrawBuilding = 4,
    kDrawWater = 5,
    kDrawTreeCrown = 6,
    kDrawContactShadow = 7,
};

// One layer draw: colour, second colour, (lift m, kind, extra px, min px).
struct DrawU {
    Float4 colour;
    Float4 colour2;
    Float4 params;
};

// The route-head dot: anchor (xyz, kind), colour, geom (half size, centre offset in pixels),
// extra (radius px, screen direction, 0).
struct SpriteU {
    Float4 anchor;
    Float4 colour;
    Float4 geom;
    Float4 extra;
};

// One marker model placed in the world.
struct SymbolU {
    Float4 origin;
    Float4 axisX;
    Float4 axisY;
    Float4 axisZ;
    Float4 accent;
    Float4 pin;
    Float4 depth;
};

// One label card, all in pixels with y downwards.
struct LabelU {
    Float4 rect;
    Float4 card;
    Float4 anchor;
    Float4 style;
    Float4 colour;
    Float4 screen;
};

static_assert(sizeof(Float4) == 16 && sizeof(Float4x4) == 64);
static_assert(sizeof(FrameU) == 464);
static_assert(offsetof(FrameU, shadowViewProj) == 64 && offsetof(FrameU, skyRay) == 128);
static_assert(offsetof(FrameU, eye) == 192 && offsetof(FrameU, sunDir) == 208);
static_assert(offsetof(FrameU, sunColour) == 224 && offsetof(FrameU, skyLight) == 240);
static_assert(offsetof(FrameU, bounce) == 256 && offsetof(FrameU, fog) == 272);
static_assert(offsetof(FrameU, params) == 288 && offsetof(FrameU, params2) == 304);
static_assert(offsetof(FrameU, shadow) == 320 && offsetof(FrameU, route) == 336);
static_assert(offsetof(FrameU, routeColour) == 352 && offsetof(FrameU, routeCasing) == 368);
static_assert(offsetof(FrameU, skyZenith) == 384 && offsetof(FrameU, skyHorizon) == 400);
static_assert(offsetof(FrameU, viewport) == 416 && offsetof(FrameU, style) == 432);
static_assert(offsetof(FrameU, tint) == 448);
static_assert(sizeof(DrawU) == 48 && offsetof(DrawU, colour2) == 16 && offsetof(DrawU, params) == 32);
static_assert(sizeof(SpriteU) == 64 && offsetof(SpriteU, colour) == 16 &&
              offsetof(SpriteU, geom) == 32 && offsetof(SpriteU, extra) == 48);
static_assert(sizeof(SymbolU) == 112 && offsetof(SymbolU, axisX) == 16 &&
              offsetof(SymbolU, axisY) == 32 && offsetof(SymbolU, axisZ) == 48 &&
              offsetof(SymbolU, accent) == 64 && offsetof(SymbolU, pin) == 80 &&
              offsetof(SymbolU, depth) == 96);
static_assert(sizeof(LabelU) == 96 && offsetof(LabelU, card) == 16 &&
              offsetof(LabelU, anchor) == 32 && offsetof(LabelU, style) == 48 &&
              offsetof(LabelU, colour) == 64 && offsetof(LabelU, screen) == 80);

}  // namespace ql3d
