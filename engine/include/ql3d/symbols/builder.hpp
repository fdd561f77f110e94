#pragma once

#include <cstdint>
#include <vector>

#include "ql3d/vec3.hpp"
#include "ql3d/vertex.hpp"

namespace ql3d::symbols {

// A point of a 2D outline that a prism extrudes.
struct P2d {
    double p = 0.0;
    double q = 0.0;
};

// Appends small solids to a vertex and an index list. Every vertex gets u = 0 and the colour
// index as v. Flat faces get the normal that points away from a reference point, so the solids
// need no fixed winding (markers are drawn from both sides).
class Builder {
  public:
    Builder(std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices)
        : vertices_(vertices), indices_(indices) {}

    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c);

    // A planar polygon, fan-triangulated; nothing for fewer than three points.
    void face(const std::vector<Vec3>& points, const Vec3& reference, std::uint32_t colour);

    // Six faces: bottom, top, the sides at min y, max y, min x, max x.
    void box(const Vec3& min, const Vec3& max, std::uint32_t colour);

    // The outline extruded from a to b: axis 0 places (p, q) as (x, y) along z, axis 1 as
    // (y, z) along x, axis 2 as (x, z) along y.
    void prism(const std::vector<P2d>& polygon, double a, double b, int axis,
               std::uint32_t colour);

    // A closed cylinder along x (axis 0), y (axis 1) or z (axis 2), smooth sides, flat caps.
    void cylinder(const Vec3& centre, int axis, double radius, double length, int segments,
                  std::uint32_t colour);

    // An ellipsoid from the elevation minElevation (degrees) up to its top: 0 gives a dome open
    // at the bottom, -90 a closed ellipsoid.
    void sphere(const Vec3& centre, double rx, double ry, double rz, std::uint32_t colour,
                double minElevation);

    // Appends one vertex and returns its index.
    std::uint32_t vertex(const Vec3& position, const Vec3& normal, std::uint32_t colour);

  private:
    std::vector<Vertex>& vertices_;
    std::vector<std::uint32_t>& indices_;
};

}  // namespace ql3d::symbols
