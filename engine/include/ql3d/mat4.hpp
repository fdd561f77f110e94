#pragma once

#include <array>

#include "ql3d/vec3.hpp"

namespace ql3d {

// A 4 x 4 transform in column-major order: m[4 * c + r] is row r of column c. Points are
// column vectors, so a * b applies b first.
struct Mat4 {
    std::array<double, 16> m{1.0, 0.0, 0.0, 0.0,  //
                             0.0, 1.0, 0.0, 0.0,  //
                             0.0, 0.0, 1.0, 0.0,  //
                             0.0, 0.0, 0.0, 1.0};

    double at(int row, int col) const { return m[4 * col + row]; }
    double& at(int row, int col) { return m[4 * col + row]; }
};

inline Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += a.at(r, k) * b.at(k, c);
            out.at(r, c) = sum;
        }
    }
    return out;
}

// The homogeneous image (x, y, z, w) of the point p with w = 1.
inline std::array<double, 4> transformPoint(const Mat4& a, const Vec3& p) {
    std::array<double, 4> out{};
    for (int r = 0; r < 4; ++r) {
        out[r] = a.at(r, 0) * p.x + a.at(r, 1) * p.y + a.at(r, 2) * p.z + a.at(r, 3);
    }
    return out;
}

}  // namespace ql3d
