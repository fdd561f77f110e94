/*
 * Places the eye at the given distance from the target by compass heading and pitch, and derives
 * up, optionally rolled about the view direction.
 */
#include "ql3d/frame/orbit_camera.hpp"

#include <cmath>

#include "clamp.hpp"
#include "ql3d/vec3_ops.hpp"

namespace ql3d {

void orbitCamera(const Vec3& target, double distance, double heading, double pitch, double roll,
                 Vec3& eye, Vec3& up) {
    const double h = radians(heading);
    const double p = radians(clampHiLo(pitch, -89.0, 90.0));
    const double ground = distance * std::cos(p);
    eye = target + Vec3{-std::sin(h) * ground, -std::cos(h) * ground, distance * std::sin(p)};

    const Vec3 f = normalise(target - eye);
    // Right is horizontal and across the heading, so cross(right, f) keeps a length even at pitch
    // 90, looking straight down.
    const Vec3 right{std::cos(h), -std::sin(h), 0.0};
    up = normalise(cross(right, f));
    if (roll != 0.0) {
        // Rodrigues' rotation of up about the view direction.
        const double a = radians(roll);
        const double c = std::cos(a);
        up = up * c + cross(f, up) * std::sin(a) + f * (dot(f, up) * (1.0 - c));
    }
}

}  // namespace ql3d
