#pragma once

#include <cmath>

#include "ql3d/vec3.hpp"

namespace ql3d {

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(double s, const Vec3& a) { return a * s; }

inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

// Vectors not longer than 1e-300 (and non-finite ones) have no direction: they give the
// fallback, up by default.
inline Vec3 normalise(const Vec3& a, const Vec3& fallback = {0.0, 0.0, 1.0}) {
    const double l = length(a);
    if (!(l > 1e-300) || !std::isfinite(l)) return fallback;
    return {a.x / l, a.y / l, a.z / l};
}

}  // namespace ql3d
