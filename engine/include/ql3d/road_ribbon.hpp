#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "ql3d/p2.hpp"
#include "ql3d/vec3.hpp"
#include "ql3d/vertex.hpp"

// Lines turned into flat ribbons: densification so that a line follows the terrain mesh, and
// the mitred two-vertex-per-point strip that the shaders widen sideways.
namespace ql3d {

// The number of points densifyLine makes of a line, counted in 64 bits (saturating far below
// overflow), so that callers can check it against their limits before anything is allocated.
std::uint64_t densifiedPointCount(const std::vector<P2>& points, double spacing);

// Replaces out with the line's points plus evenly spaced points on every segment, at most
// spacing apart; z is 0. False (out empty) when more than maxPoints would be made.
bool densifyLine(const std::vector<P2>& points, double spacing, std::vector<Vec3>& out,
                 std::uint64_t maxPoints = std::numeric_limits<std::uint64_t>::max());

// Half width in metres (written to u as -w and +w) and the v value of a ribbon point.
struct RibbonAttributes {
    double halfWidth = 0.0;
    double v = 0.0;
};

// The left-hand offset of point i of a line (i < points.size(), at least two points): the
// mitred joint direction, at most 2.5 long. A ribbon's edges lie at the point plus and minus
// offset times half width.
P2 ribbonOffset(const std::vector<Vec3>& points, std::size_t i);

// Appends two vertices per point, both on the point, with the left-hand mitre offset in the
// normal, and two counter-clockwise triangles per segment. attributes holds one entry for the
// whole line or one per point. Lines of fewer than two points add nothing. False (nothing
// added) when attributes has another size or the vertex indices would not fit 32 bits.
bool appendRibbon(std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices,
                  const std::vector<Vec3>& points, std::span<const RibbonAttributes> attributes);

}  // namespace ql3d
