/*
 * Turns a polyline into a flat strip of triangles. Every point yields two vertices at the same
 * position that differ only in the sign of their half width, and both carry a horizontal left-hand
 * offset in their normal fields, mitred for the joint. ribbonOffset picks the incoming and
 * outgoing step directions at a point, and mitreOffset merges them. appendRibbon checks its input,
 * writes the vertex pairs and then adds two triangles per segment.
 */
#include "ql3d/road_ribbon.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ql3d {

namespace {

struct Dir {
    double x = 0.0;
    double y = 0.0;
};

// Horizontal unit direction from a to b; zero when the step has no horizontal length.
Dir unit(const Vec3& a, const Vec3& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (!(len > 1e-300)) return {};
    return {dx / len, dy / len};
}

// The left-hand offset of a joint, lengthened by the mitre and capped at 2.5 (k >= 0.4).
Dir mitreOffset(Dir in, Dir out) {
    // This is the sum of the left normals of both steps. For in (1,0) and out (0,1) it is (-1,1),
    // normalised to (-0.707,0.707). k, its cosine against out's left normal, is 0.707, so the
    // offset grows to length 1.414.
    Dir m{-(in.y + out.y), in.x + out.x};
    const double len = std::hypot(m.x, m.y);
    if (len < 1e-6) {
        m = {-out.y, out.x};  // the line turns back on itself
    } else {
        m = {m.x / len, m.y / len};
    }
    const double k = m.x * -out.y + m.y * out.x;
    const double scale = std::max(k, 0.4);
    return {m.x / scale, m.y / scale};
}

}  // namespace

P2 ribbonOffset(const std::vector<Vec3>& points, std::size_t i) {
    const std::size_t n = points.size();
    // Needs at least two points and i below their count. An end point reuses its single segment
    // for both directions, so its offset is the plain left normal.
    const Dir in = i == 0 ? unit(points[0], points[1]) : unit(points[i - 1], points[i]);
    const Dir out = i + 1 < n ? unit(points[i], points[i + 1]) : unit(points[n - 2], points[n - 1]);
    const Dir o = mitreOffset(in, out);
    return {o.x, o.y};
}

bool appendRibbon(std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices,
                  const std::vector<Vec3>& points, std::span<const RibbonAttributes> attributes) {
    const std::size_t n = points.size();
    if (n < 2) return true;
    if (attributes.size() != 1 && attributes.size() != n) return false;
    // Every vertex index of the ribbon must fit the 32-bit index array.
    const std::size_t base = vertices.size();
    const std::size_t limit = std::numeric_limits<std::uint32_t>::max();
    // Every check returns before anything is appended, so a false result leaves both arrays
    // unchanged.
    if (base > limit || n > (limit - base) / 2) return false;

    vertices.reserve(base + 2 * n);
    indices.reserve(indices.size() + 6 * (n - 1));
    for (std::size_t i = 0; i < n; ++i) {
        const P2 o = ribbonOffset(points, i);
        const RibbonAttributes& a = attributes.size() == 1 ? attributes[0] : attributes[i];
        const Vec3& p = points[i];
        Vertex v{};
        v.px = static_cast<float>(p.x);
        v.py = static_cast<float>(p.y);
        v.pz = static_cast<float>(p.z);
        v.nx = static_cast<float>(o.x);
        v.ny = static_cast<float>(o.y);
        v.nz = 0.0f;
        v.v = static_cast<float>(a.v);
        v.u = static_cast<float>(-a.halfWidth);
        vertices.push_back(v);
        v.u = static_cast<float>(a.halfWidth);
        vertices.push_back(v);
    }
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const auto b = static_cast<std::uint32_t>(base + 2 * k);
        indices.insert(indices.end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
    }
    return true;
}

}  // namespace ql3d
