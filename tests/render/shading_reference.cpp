/*
 * CPU mirror of the surface shading of look 0, used to predict pixel values. lightRig turns the
 * look's hex colours and strengths into linear light. surfaceColour first picks an albedo and
 * occlusion by draw kind, then adds sun, sky and bounce light divided by the rig's reference
 * light. It adds a glint on water and blends towards the horizon colour by the larger of fog and
 * edge fade. finish then applies exposure, tone map and sRGB encoding. The ray helpers find where
 * pixel rays meet planes or triangles, and colourDistance compares results channel by channel.
 */
#include "shading_reference.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "ql3d/vec3_ops.hpp"

namespace qltest {

// Negative channels are clamped to zero before exposure, and the order exposure, tone map, encode
// follows the final pass.
Rgb finish(Rgb c, double exposure) {
    for (double& v : c) v = std::max(v, 0.0) * exposure;
    c = neutralTonemap(c);
    for (double& v : c) v = srgbEncode(v);
    return c;
}

// Bytes are read high to low as red, green, blue, each scaled to 0..1 and then decoded from sRGB.
Rgb hexLinear(unsigned rgb) {
    return {srgbDecode(((rgb >> 16) & 0xFFu) / 255.0), srgbDecode(((rgb >> 8) & 0xFFu) / 255.0),
            srgbDecode((rgb & 0xFFu) / 255.0)};
}

LightRig lightRig(const ql3d::FrameSettings& f) {
    // Every constant used below comes from HellLook, so any other look is refused rather than
    // shaded wrongly.
    if (f.look != 0) throw std::logic_error("the reference shading knows look 0 only");
    using L = HellLook;
    const Rgb sun = hexLinear(L::sunColour), sky = hexLinear(L::skyColour),
              bounce = hexLinear(L::bounceColour);
    // Rec. 709 luminance weights.
    const auto luma = [](const Rgb& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; };
    LightRig rig;
    for (int i = 0; i < 3; ++i) {
        // The sun uses the frame's strength while the reference below uses the look's fixed one,
        // so raising the frame's sun strength brightens the result instead of being divided away.
        rig.sun[i] = sun[i] * f.sunStrength;
        rig.sky[i] = sky[i] * L::skyStrength;
        rig.bounce[i] = bounce[i] * L::bounceStrength;
    }
    rig.reference = 0.7071 * L::sunStrength * luma(sun) + L::skyStrength * luma(sky);
    rig.sunDir = f.sunDir;
    return rig;
}

std::array<double, 2> fogAndEdge(const ql3d::FrameSettings& f, const ql3d::Vec3& world, int kind) {
    // Fog share is 1 − exp(−distance·density): 0 at the eye, rising towards 1; at density 0.001, a
    // point 1000 m away gets about 0.63.
    const double fog = 1.0 - std::exp(-ql3d::length(f.eye - world) * f.fogDensity);
    double edge = 0.0;
    // Kind 2 has no edge fade. For the others, ex is how far the point lies past the nearer border
    // on its worse axis; with half extent 500 and fade 100, x = 450 gives ex = −50 and an edge
    // share of 0.5.
    if (kind != 2) {
        const double ex =
            std::max(std::abs(world.x) - f.halfExtent[0], std::abs(world.y) - f.halfExtent[1]);
        edge = smoothstep(-f.edgeFade, 0.0, ex);
    }
    return {fog, edge};
}

Rgb surfaceColour(const ql3d::FrameSettings& f, const SurfacePoint& p) {
    using L = HellLook;
    const ql3d::Vec3 n = p.normal;
    Rgb albedo = p.colour;
    double ao = 1.0;
    const double AO = f.aoStrength;
    if (p.kind == 3) {
        // Roads blend from colour to colour2 as v runs from 0.45 to 0.95.
        const double t = smoothstep(0.45, 0.95, p.v);
        for (int i = 0; i < 3; ++i) albedo[i] = p.colour[i] + (p.colour2[i] - p.colour[i]) * t;
    } else if (p.kind == 6) {
        // Crowns scale albedo by 0.82 to 1.18 over v in 0..1, and occlusion runs from 0.55 facing
        // down to 1 facing up.
        for (double& a : albedo) a *= 0.82 + 0.36 * p.v;
        ao = 0.55 + 0.45 * std::clamp(0.5 * n.z + 0.5, 0.0, 1.0);
    } else if (p.kind == 4) {
        const bool roof = n.z > 0.5;
        albedo = roof ? p.colour2 : p.colour;
        // cls is v rounded to the nearest integer, and spread is the offset above it over 0.45,
        // clamped; v = 2.225 gives spread 0.5, where the scatter factor is exactly 1.
        const double cls = std::floor(p.v + 0.5);
        const double spread = std::clamp((p.v - cls) / 0.45, 0.0, 1.0);
        // The tint is a factor, not converted to linear.
        const Rgb tint = {((L::tint >> 16) & 0xFFu) / 255.0, ((L::tint >> 8) & 0xFFu) / 255.0,
                          (L::tint & 0xFFu) / 255.0};
        for (int i = 0; i < 3; ++i) {
            albedo[i] *= 1.0 + L::buildingScatter * (2.0 * spread - 1.0);
            const double frac7 = 7.77 * spread - std::floor(7.77 * spread);
            const double frac13 = 13.37 * spread - std::floor(13.37 * spread);
            // The tint applies only where frac7 reaches 1 − tintShare: fully when frac13 < 0.5,
            // otherwise 45% of the way.
            if (frac7 >= 1.0 - L::tintShare)
                albedo[i] *= frac13 < 0.5 ? tint[i] : 1.0 + (tint[i] - 1.0) * 0.45;
        }
        // Only walls darken near the ground. With aoStrength 1, at ground height the occlusion is
        // 0.45 × 0.7 = 0.315, reaching 1 once hag reaches 45 m.
        if (!roof)
            ao = (1.0 - 0.55 * AO + 0.55 * AO * smoothstep(0.0, 10.0, p.hag)) *
                 (1.0 - L::wallGradient + L::wallGradient * smoothstep(0.0, 45.0, p.hag));
    }
    const LightRig rig = lightRig(f);
    // Kind 2 ignores the shadow share.
    const double lit = p.kind == 2 ? 1.0 : p.lit;
    const double ss = f.shadowStrength;
    // Sun N·L is kept in full on faces pointing up and reduced to 62% on vertical faces.
    const double ndl =
        std::max(ql3d::dot(n, rig.sunDir), 0.0) * (0.62 + 0.38 * std::clamp(n.z, 0.0, 1.0));
    // With shadowStrength and aoStrength at 1, a point in full shadow keeps 82% of its light.
    const double skyFactor = 1.0 + (0.82 + 0.18 * lit - 1.0) * ss * AO;
    Rgb colour{};
    for (int i = 0; i < 3; ++i) {
        // With shadow strength 1, a fully shadowed point loses the sun term. The sky term is
        // weighted 0.5 to 1 as the normal turns upward, bounce light comes from below, and the sum
        // is divided by the reference, which is never taken below 0.05.
        const double light =
            (rig.sun[i] * ndl * (1.0 + (lit - 1.0) * ss) + rig.sky[i] * (0.75 + 0.25 * n.z) +
             rig.bounce[i] * (0.5 - 0.5 * n.z)) /
            std::max(rig.reference, 0.05) * skyFactor;
        colour[i] = albedo[i] * light * ao;
    }
    // Water adds a half-vector glint with exponent 90, scaled by lit. The 0.001 floor on the
    // distance avoids a division by zero at the eye.
    if (p.kind == 5) {
        const double dist = ql3d::length(f.eye - p.world);
        const ql3d::Vec3 h =
            ql3d::normalise(rig.sunDir + (f.eye - p.world) * (1.0 / std::max(dist, 0.001)));
        const double glint = std::pow(std::max(ql3d::dot(n, h), 0.0), 90.0) * 0.35 * lit;
        for (int i = 0; i < 3; ++i) colour[i] += rig.sun[i] * glint;
    }
    const auto fe = fogAndEdge(f, p.world, p.kind);
    const double veil = std::max(fe[0], fe[1]);
    const Rgb fog = hexLinear(L::skyHorizon);
    for (int i = 0; i < 3; ++i) colour[i] += (fog[i] - colour[i]) * veil;
    return colour;
}

bool rayTriangle(const ql3d::Vec3& from, const ql3d::Vec3& dir, const ql3d::Vec3& p0,
                 const ql3d::Vec3& p1, const ql3d::Vec3& p2, RayHit* hit) {
    const ql3d::Vec3 e1 = p1 - p0, e2 = p2 - p0;
    const ql3d::Vec3 q = ql3d::cross(dir, e2);
    const double det = ql3d::dot(e1, q);
    // A near-zero determinant means the ray runs parallel to the triangle's plane, which counts as
    // a miss.
    if (std::abs(det) < 1e-12) return false;
    const ql3d::Vec3 s = from - p0;
    const ql3d::Vec3 r = ql3d::cross(s, e1);
    hit->b1 = ql3d::dot(s, q) / det;
    hit->b2 = ql3d::dot(dir, r) / det;
    hit->t = ql3d::dot(e2, r) / det;
    // b1 and b2 are the weights of p1 and p2. A hit must lie inside the triangle and more than
    // 1e-6 ahead of the start.
    return hit->b1 >= 0.0 && hit->b2 >= 0.0 && hit->b1 + hit->b2 <= 1.0 && hit->t > 1e-6;
}

ql3d::Vec3 pixelRay(const ql3d::FrameSettings& f, double column, double row) {
    // The column is mapped to the −1..1 range with +0.5 added, so integer inputs land on pixel
    // centres; in a 16-wide frame, column 0 maps to −0.9375. Rows count from the top, so y is
    // flipped.
    const double x = (column + 0.5) / f.width * 2.0 - 1.0;
    const double y = 1.0 - (row + 0.5) / f.height * 2.0;
    const auto d = ql3d::transformPoint(f.skyRay, ql3d::Vec3{x, y, 0.0});
    return ql3d::normalise(ql3d::Vec3{d[0], d[1], d[2]});
}

ql3d::Vec3 onPlane(const ql3d::FrameSettings& f, int column, int row, const ql3d::Vec3& point,
                   const ql3d::Vec3& normal) {
    const ql3d::Vec3 d = pixelRay(f, column, row);
    // t solves dot(eye + d·t − point, normal) = 0 along the pixel ray.
    const double t = ql3d::dot(point - f.eye, normal) / ql3d::dot(d, normal);
    return f.eye + d * t;
}

double colourDistance(const Rgb& a, const Rgb& b) {
    double d = 0.0;
    // The result is the largest absolute difference over the three channels, not a Euclidean
    // distance.
    for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

double colourDistance(const Rgb& a, const std::array<float, 4>& pixel) {
    // The pixel's fourth channel is ignored.
    return colourDistance(a, Rgb{pixel[0], pixel[1], pixel[2]});
}

}  // namespace qltest
