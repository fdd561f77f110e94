#pragma once

#include "ql3d/mat4.hpp"
#include "ql3d/vec3.hpp"

namespace ql3d {

// The right, up and forward axes of a camera at eye looking at target. When up is parallel to
// the view direction, north (0, 1, 0) takes its place.
struct CameraBasis {
    Vec3 right;
    Vec3 up;
    Vec3 forward;
};

CameraBasis cameraBasis(const Vec3& eye, const Vec3& target, const Vec3& up);

// The view matrix of that camera: rows right, up and -forward, translated by -eye.
Mat4 lookAt(const CameraBasis& basis, const Vec3& eye);

}  // namespace ql3d
