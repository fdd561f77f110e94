/*
 * Packs one frame's settings and the chosen look into the FrameU block that the render passes
 * read. Look colours go through linear() first, and single settings ride in the w component of the
 * colour or direction vectors. The sun camera for the shadow map is fitted here; its matrix and
 * texel size fill the shadow fields and, when asked for, the two out-parameters. renderLocked
 * calls it once for the centre frame to get the shadow matrix, then once per sub-frame.
 */
#include <cmath>

#include "ql3d/frame/frame_settings.hpp"
#include "ql3d/looks/colour_conversion.hpp"
#include "ql3d/looks/look.hpp"
#include "ql3d/scene3d.hpp"
#include "ql3d/sun_camera.hpp"
#include "renderer_impl.hpp"

namespace ql3d {

namespace {

// Narrows each double to float, since the GPU block holds floats.
Float4 f4(double x, double y, double z, double w) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
            static_cast<float>(w)};
}

Float4 rgb(Colour c, double w) { return f4(c.r, c.g, c.b, w); }

// Rec. 709 luminance weights applied to a linear colour; white (1, 1, 1) gives 1.0.
double luma(Colour c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

}  // namespace

// Copies all 16 elements in storage order as floats, with no transposition, so the Float4x4 keeps
// Mat4's layout.
Float4x4 toFloat4x4(const Mat4& m) {
    Float4x4 out{};
    for (std::size_t i = 0; i < 16; ++i) out[i] = static_cast<float>(m.m[i]);
    return out;
}

FrameU Renderer::Impl::frameUniforms(const FrameSettings& frame, const Scene3D& scene,
                                     Mat4* shadowMatrix, double* texel,
                                     std::int32_t shadowMapSize) const {
    const Look& look = lookFor(frame.look);
    const double tanHalf = std::tan(frame.fov / 2.0);
    FrameU u;
    u.viewProj = toFloat4x4(frame.viewProj);
    u.skyRay = toFloat4x4(frame.skyRay);
    // The w component is the world size of one pixel per metre of distance, 2·tan(fov/2)/height.
    // At fov 60° (tanHalf ≈ 0.577) and height 1080 it is about 0.00107. The max keeps a zero
    // height from dividing by zero.
    u.eye = f4(frame.eye.x, frame.eye.y, frame.eye.z,
               2.0 * tanHalf / static_cast<double>(std::max(frame.height, 1)));
    u.sunDir = f4(frame.sunDir.x, frame.sunDir.y, frame.sunDir.z, frame.sunStrength);
    const Colour sun = linear(look.sunColour);
    const Colour sky = linear(look.skyColour);
    // shadowStrength rides in the sun colour's w, while sunStrength rides in sunDir's w.
    u.sunColour = rgb(sun, frame.shadowStrength);
    u.skyLight = rgb(sky, look.skyStrength);
    u.bounce = rgb(linear(look.bounceColour), look.bounceStrength);
    u.fog = rgb(linear(look.skyHorizon), frame.fogDensity);
    u.params = f4(frame.terrainExaggeration, frame.buildingHeightScale, frame.roadWidth,
                  frame.aoStrength);
    u.params2 = f4(frame.edgeFade, frame.halfExtent[0], frame.halfExtent[1],
                   frame.buildingProvenance ? 1.0 : 0.0);
    // The y component equals half of routeWidth, counted in pixels of a 1080-line picture, times
    // the per-metre pixel size above. A width of 6 at fov 60° gives about 0.0032.
    u.route = f4(frame.headDistance, frame.routeWidth / 1080.0 * tanHalf,
                 frame.routeCasing ? 1.0 : 0.0, frame.routeGlow);
    u.routeColour = rgb(frame.routeColour, 1.0);
    u.routeCasing = rgb(frame.casingColour, 1.0);
    u.skyZenith = rgb(linear(look.skyZenith), 1.0);
    u.skyHorizon = rgb(linear(look.skyHorizon), 1.0);
    u.viewport = f4(frame.width, frame.height, frame.transparent ? 1.0 : 0.0, frame.exposure);
    // The light a flat ground gets from a sun 45 degrees high under a full sky: dividing by it
    // shows such ground in the palette's own colour.
    const double reference = 0.7071 * look.sunStrength * luma(sun) + look.skyStrength * luma(sky);
    // reference goes in style.w. With sunStrength 1, skyStrength 0.3 and a white sun and sky it is
    // 0.7071 + 0.3 = 1.0071.
    u.style = f4(look.contactShadow, look.wallGradient, look.buildingScatter, reference);
    u.tint = f4(look.tint.r, look.tint.g, look.tint.b, look.tintShare);

    // The camera is fitted from the shadow focus and extent, the tallest building with its height
    // scale, and the map edge in texels, which sets the texel size.
    const SunCamera cam = sunCamera(frame.sunDir, frame.shadowFocus, frame.shadowExtent,
                                    frame.buildingHeightScale, scene.maxBuildingHeight,
                                    shadowMapSize);
    u.shadowViewProj = toFloat4x4(cam.viewProj);
    // x is 1 or 0 from frame.shadows; w stays 0.
    u.shadow = f4(frame.shadows ? 1.0 : 0.0, cam.texel, cam.bias, 0.0);
    // Both out-parameters are optional. renderLocked passes them only for the centre frame, and
    // replaces each sub-frame's shadow fields with the centre's.
    if (shadowMatrix) *shadowMatrix = cam.viewProj;
    if (texel) *texel = cam.texel;
    return u;
}

}  // namespace ql3d
