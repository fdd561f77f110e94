#pragma once

#include <array>
#include <string>
#include <vector>

#include "ql3d/frame/frame_settings.hpp"
#include "ql3d/renderer.hpp"
#include "ql3d/vec3.hpp"
#include "render_fixture.hpp"

// CPU mirrors of the scene shading, for render tests that compare pixels with the formulas.
namespace qltest {

using Rgb = std::array<double, 3>;

// Exposure, tone map and sRGB encoding of the final pass.
Rgb finish(Rgb c, double exposure);

// A colour written as 0xRRGGBB (sRGB bytes), made linear.
Rgb hexLinear(unsigned rgb);

// The look "Hell" (look 0) as documented, written here so that the tests do not read the table
// they check: the colours the scene tests use and the light rig.
struct HellLook {
    static constexpr unsigned ground = 0xF0EEE9;
    static constexpr unsigned skyHorizon = 0xF1F4F8;  // also the fog colour
    static constexpr unsigned green = 0xB6E39F;
    static constexpr unsigned water = 0x8FCFF4;
    static constexpr unsigned path = 0xF7F5F1;
    static constexpr unsigned rail = 0xB9B4AD;
    static constexpr unsigned streetCasing = 0xDCD8D1;
    static constexpr unsigned streetMinor = 0xFFFFFF;
    static constexpr unsigned buildingWall = 0xE9E7E3;
    static constexpr unsigned buildingRoof = 0xFBFAF8;
    static constexpr unsigned treeCrown = 0x9CD57D;
    static constexpr unsigned sunColour = 0xFFF4E4;
    static constexpr unsigned skyColour = 0xE3ECF8;
    static constexpr unsigned bounceColour = 0xF3EEE6;
    static constexpr unsigned tint = 0xFFF0DC;
    static constexpr double sunStrength = 0.45;
    static constexpr double skyStrength = 0.7;
    static constexpr double bounceStrength = 0.18;
    static constexpr double contactShadow = 0.75;
    static constexpr double wallGradient = 0.3;
    static constexpr double buildingScatter = 0.06;
    static constexpr double tintShare = 0.45;
};

// The frame's light rig as the frame uniforms carry it: colours made linear and multiplied by
// their strengths, and the reference light every light is divided by.
struct LightRig {
    Rgb sun{};     // sun colour x the frame's sun strength
    Rgb sky{};     // sky colour x the look's sky strength
    Rgb bounce{};  // bounce colour x the look's bounce strength
    double reference = 1.0;
    ql3d::Vec3 sunDir{};
};
LightRig lightRig(const ql3d::FrameSettings& f);

// One point of a scene surface as the surface shader sees it (colours linear).
struct SurfacePoint {
    int kind = 1;  // draw kind: 1 terrain, 3 road, 4 building, 5 water, 6 tree crown, ...
    ql3d::Vec3 world;
    ql3d::Vec3 normal{0.0, 0.0, 1.0};
    double hag = 0.0;  // height above ground
    double v = 0.0;
    double lit = 1.0;  // share of the sun reaching the point
    Rgb colour{};
    Rgb colour2{};
};

// The surface shading of the point in look "Hell", with fog and the edge fade, before the final
// pass.
Rgb surfaceColour(const ql3d::FrameSettings& f, const SurfacePoint& p);

// Fog and edge-fade shares of a world point: x fog, y edge.
std::array<double, 2> fogAndEdge(const ql3d::FrameSettings& f, const ql3d::Vec3& world, int kind);

// Where a ray meets the triangle p0 p1 p2 (Moeller-Trumbore): the distance along the unit ray
// and the weights of p1 and p2; false when it misses or meets it behind the start.
struct RayHit {
    double t = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
};
bool rayTriangle(const ql3d::Vec3& from, const ql3d::Vec3& dir, const ql3d::Vec3& p0,
                 const ql3d::Vec3& p1, const ql3d::Vec3& p2, RayHit* hit);

// The view ray through a point of a pixel (column, row from the top; offsets from its centre).
ql3d::Vec3 pixelRay(const ql3d::FrameSettings& f, double column, double row);

// Where the ray through the pixel centre meets the plane through `point` with `normal`.
ql3d::Vec3 onPlane(const ql3d::FrameSettings& f, int column, int row, const ql3d::Vec3& point,
                   const ql3d::Vec3& normal);

// Largest channel difference between two colours.
double colourDistance(const Rgb& a, const Rgb& b);
double colourDistance(const Rgb& a, const std::array<float, 4>& pixel);

}  // namespace qltest
