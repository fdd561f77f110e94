/*
 * Builds an orthonormal camera basis from eye, target and up, and a view matrix whose rows are
 * right, up and backward, offset by their dots with the eye.
 */
#include "ql3d/frame/look_at.hpp"

#include <array>

#include "ql3d/vec3_ops.hpp"

namespace ql3d {

CameraBasis cameraBasis(const Vec3& eye, const Vec3& target, const Vec3& up) {
    CameraBasis b;
    b.forward = normalise(target - eye);
    Vec3 r = cross(b.forward, up);
    // An up parallel to the view gives no right vector, so world y is used instead.
    if (length(r) < 1e-9) r = cross(b.forward, Vec3{0.0, 1.0, 0.0});
    b.right = normalise(r);
    b.up = cross(b.right, b.forward);
    return b;
}

Mat4 lookAt(const CameraBasis& basis, const Vec3& eye) {
    Mat4 v;
    const std::array<Vec3, 3> rows{basis.right, basis.up, basis.forward * -1.0};
    for (int row = 0; row < 3; ++row) {
        v.at(row, 0) = rows[row].x;
        v.at(row, 1) = rows[row].y;
        v.at(row, 2) = rows[row].z;
        v.at(row, 3) = -dot(rows[row], eye);
    }
    return v;
}

}  // namespace ql3d
