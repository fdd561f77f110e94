#pragma once

#include <array>
#include <string>
#include <vector>

#include "ql3d/colour.hpp"
#include "ql3d/frame/frame_settings.hpp"
#include "ql3d/renderer.hpp"
#include "ql3d/vec3.hpp"
#include "render_fixture.hpp"

// CPU mirrors of the scene shading, for render tests that compare pixels with the formulas.
namespace qltest {

using Rgb = std::array<double, 3>;

// The shared renderer; throws with its message when there is none.
ql3d::Renderer& sharedRenderer();

// renderImage through the shared renderer; throws with the reason when the render fails.
Image renderOrThrow(const ql3d::Scene3D& scene, const ql3d::RouteData* route,
                    const std::vector<ql3d::FrameSettings>& frames, const std::string& name);

Rgb linearRgb(ql3d::Colour c);

// Exposure, tone map and sRGB encoding of the final pass.
Rgb finish(Rgb c, double exposure);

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

// Light falling on a surface of normal n (unit) that is lit by the fraction `lit` of the sun,
// for the scene surfaces: vertical sun damped, sky reduced in shadow (AO = aoStrength).
Rgb surfaceLight(const LightRig& rig, const ql3d::Vec3& n, double lit, double shadowStrength,
                 double ao);

// Largest channel difference between two colours.
double colourDistance(const Rgb& a, const Rgb& b);
double colourDistance(const Rgb& a, const std::array<float, 4>& pixel);

}  // namespace qltest
