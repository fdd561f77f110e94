/*
 * Builds an orthographic camera that looks along the negative sun direction, returning its
 * view-projection, distance, texel size and depth bias. The focus is snapped to whole texels on
 * the camera's right and up axes, so the texel grid stays fixed in the world while the focus
 * moves.
 */
#include "ql3d/sun_camera.hpp"

#include <cmath>

#include "ql3d/frame/look_at.hpp"
#include "ql3d/vec3_ops.hpp"

namespace ql3d {

SunCamera sunCamera(const Vec3& sunDir, const Vec3& focus, double extent, double heightScale,
                    double maxBuildingHeight, int mapSize) {
    SunCamera cam;
    const Vec3 d = sunDir;
    cam.distance = 2.0 * extent + heightScale * maxBuildingHeight + 500.0;
    // Near a vertical sun, cross(f, z) would be almost zero, so y serves as up instead.
    const Vec3 up = std::abs(d.z) > 0.98 ? Vec3{0.0, 1.0, 0.0} : Vec3{0.0, 0.0, 1.0};
    const Vec3 f = normalise(d * -1.0);
    const Vec3 right = normalise(cross(f, up));
    const Vec3 u = cross(right, f);
    // For example, extent 1000 and mapSize 2048 give a texel of about 0.977.
    cam.texel = 2.0 * extent / static_cast<double>(mapSize);

    // std::round rounds halves away from zero.
    const double a = std::round(dot(focus, right) / cam.texel) * cam.texel;
    const double b = std::round(dot(focus, u) / cam.texel) * cam.texel;
    const double e = dot(focus, f);
    const Vec3 centre = right * a + u * b + f * e;
    // The centre lies at view depth -distance, which maps to (distance - 1) / (2 distance - 1), or
    // about 0.5.
    const Vec3 eye = centre + d * cam.distance;

    const Mat4 view = lookAt(cameraBasis(eye, centre, up), eye);

    // x and y from -extent..extent to -1..1; depth (-z_view - 1) / (2 dist - 1).
    Mat4 projection;
    projection.at(0, 0) = 1.0 / extent;
    projection.at(1, 1) = 1.0 / extent;
    const double depthRange = 2.0 * cam.distance - 1.0;
    projection.at(2, 2) = -1.0 / depthRange;
    projection.at(2, 3) = -1.0 / depthRange;
    cam.viewProj = multiply(projection, view);
    // The bias grows with texel size and is divided by 2 distance to put it in depth units.
    cam.bias = (0.6 * cam.texel + 0.15) / (2.0 * cam.distance);
    return cam;
}

}  // namespace ql3d
