#include "shading_reference.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "ql3d/looks/colour_conversion.hpp"
#include "ql3d/looks/look.hpp"
#include "ql3d/vec3_ops.hpp"

namespace qltest {

ql3d::Renderer& sharedRenderer() {
    std::string message;
    ql3d::Renderer* r = ql3d::Renderer::shared(&message);
    if (!r) throw std::runtime_error(message);
    return *r;
}

Image renderOrThrow(const ql3d::Scene3D& scene, const ql3d::RouteData* route,
                    const std::vector<ql3d::FrameSettings>& frames, const std::string& name) {
    std::string message;
    Image image = renderImage(sharedRenderer(), scene, route, frames, name, nullptr, &message);
    if (image.pixels.empty()) throw std::runtime_error(message);
    return image;
}

Rgb linearRgb(ql3d::Colour c) {
    const ql3d::Colour l = ql3d::linear(c);
    return {l.r, l.g, l.b};
}

Rgb finish(Rgb c, double exposure) {
    for (double& v : c) v = std::max(v, 0.0) * exposure;
    c = neutralTonemap(c);
    for (double& v : c) v = srgbEncode(v);
    return c;
}

LightRig lightRig(const ql3d::FrameSettings& f) {
    const ql3d::Look& look = ql3d::lookFor(f.look);
    const Rgb sun = linearRgb(look.sunColour), sky = linearRgb(look.skyColour),
              bounce = linearRgb(look.bounceColour);
    const auto luma = [](const Rgb& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; };
    LightRig rig;
    for (int i = 0; i < 3; ++i) {
        rig.sun[i] = sun[i] * f.sunStrength;
        rig.sky[i] = sky[i] * look.skyStrength;
        rig.bounce[i] = bounce[i] * look.bounceStrength;
    }
    rig.reference = 0.7071 * look.sunStrength * luma(sun) + look.skyStrength * luma(sky);
    rig.sunDir = f.sunDir;
    return rig;
}

Rgb surfaceLight(const LightRig& rig, const ql3d::Vec3& n, double lit, double shadowStrength,
                 double ao) {
    const double ndl =
        std::max(ql3d::dot(n, rig.sunDir), 0.0) * (0.62 + 0.38 * std::clamp(n.z, 0.0, 1.0));
    const double skyFactor = 1.0 + (0.82 + 0.18 * lit - 1.0) * shadowStrength * ao;
    Rgb light{};
    for (int i = 0; i < 3; ++i)
        light[i] = (rig.sun[i] * ndl * (1.0 + (lit - 1.0) * shadowStrength) +
                    rig.sky[i] * (0.75 + 0.25 * n.z) + rig.bounce[i] * (0.5 - 0.5 * n.z)) /
                   std::max(rig.reference, 0.05) * skyFactor;
    return light;
}

double colourDistance(const Rgb& a, const Rgb& b) {
    double d = 0.0;
    for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

double colourDistance(const Rgb& a, const std::array<float, 4>& pixel) {
    return colourDistance(a, Rgb{pixel[0], pixel[1], pixel[2]});
}

}  // namespace qltest
