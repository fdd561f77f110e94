#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ql3d/vec3.hpp"

namespace ql3d {

// The regular icosahedron on the unit sphere: the coarse tree crown.
inline constexpr std::size_t kIcosahedronPoints = 12;
extern const std::array<std::uint32_t, 60> kIcosahedronFaces;
std::vector<Vec3> icosahedronPoints();

// Splits every face into four, the new points pushed out to the unit sphere and shared between
// neighbouring faces: 12 points and 20 faces become 42 and 80.
void subdivideCrown(std::vector<Vec3>& points, std::vector<std::uint32_t>& faces);

}  // namespace ql3d
