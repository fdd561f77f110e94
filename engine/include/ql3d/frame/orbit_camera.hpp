#pragma once

#include "ql3d/vec3.hpp"

namespace ql3d {

// The eye and up vector of a camera circling the target at a distance: behind the target as
// seen along the compass heading, raised by the pitch (degrees above the horizon, clamped to
// -89..90) and turned about the view direction by the roll (degrees).
void orbitCamera(const Vec3& target, double distance, double heading, double pitch, double roll,
                 Vec3& eye, Vec3& up);

}  // namespace ql3d
