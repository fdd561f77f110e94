/*
 * Produces unit-sphere meshes. icosahedronPoints and kIcosahedronFaces give the 12 points and 20
 * triangles of an icosahedron. Each call of subdivideCrown splits every triangle into four and
 * adds edge midpoints pushed out onto the sphere.
 */
#include "tree_crowns.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace ql3d {

const std::array<std::uint32_t, 60> kIcosahedronFaces = {
    0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
    4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
    6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1,
};

std::vector<Vec3> icosahedronPoints() {
    constexpr double phi = 1.618033988749895;
    // radius is sqrt(1 + phi * phi), the length of every raw point, so dividing by it puts all
    // twelve points on the unit sphere.
    constexpr double radius = 1.902113032590307;
    const double raw[kIcosahedronPoints][3] = {
        {-1, phi, 0},  {1, phi, 0},  {-1, -phi, 0}, {1, -phi, 0}, {0, -1, phi},  {0, 1, phi},
        {0, -1, -phi}, {0, 1, -phi}, {phi, 0, -1},  {phi, 0, 1},  {-phi, 0, -1}, {-phi, 0, 1},
    };
    std::vector<Vec3> points;
    points.reserve(kIcosahedronPoints);
    for (const auto& p : raw) points.push_back({p[0] / radius, p[1] / radius, p[2] / radius});
    return points;
}

void subdivideCrown(std::vector<Vec3>& points, std::vector<std::uint32_t>& faces) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> midpoints;
    auto midpoint = [&](std::uint32_t a, std::uint32_t b) {
        // Keyed on the ordered pair so that the two faces sharing an edge get the same new point.
        // One pass on the icosahedron gives 12 + 30 = 42 points and 80 faces.
        const auto key = std::minmax(a, b);
        if (auto it = midpoints.find(key); it != midpoints.end()) return it->second;
        const Vec3 m{(points[a].x + points[b].x) / 2, (points[a].y + points[b].y) / 2,
                     (points[a].z + points[b].z) / 2};
        const double len = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
        const std::uint32_t index = static_cast<std::uint32_t>(points.size());
        points.push_back({m.x / len, m.y / len, m.z / len});
        midpoints.emplace(key, index);
        return index;
    };
    std::vector<std::uint32_t> out;
    out.reserve(faces.size() * 4);
    // A trailing group of fewer than three indices is dropped.
    for (std::size_t f = 0; f + 2 < faces.size(); f += 3) {
        const std::uint32_t a = faces[f], b = faces[f + 1], c = faces[f + 2];
        const std::uint32_t ab = midpoint(a, b);
        const std::uint32_t bc = midpoint(b, c);
        const std::uint32_t ca = midpoint(c, a);
        out.insert(out.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
    }
    faces = std::move(out);
}

}  // namespace ql3d
