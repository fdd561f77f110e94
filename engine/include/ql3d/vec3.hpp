#pragma once

namespace ql3d {

// A position or direction in local metres: x east, y north, z up.
struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

}  // namespace ql3d
