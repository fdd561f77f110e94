/*
 * Appends flat-faced meshes to a vertex list and an index list held by the builder. vertex pushes
 * one vertex and returns its index, and tri pushes three indices. face turns a planar polygon into
 * a triangle fan with one normal turned away from a reference point. Box, prism and cylinder build
 * on face, while cylinder sides and sphere add vertices directly with smooth normals. Indices
 * count from the start of the vertex list, so meshes from many calls share one buffer.
 */
#include "ql3d/symbols/builder.hpp"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "ql3d/vec3_ops.hpp"

namespace ql3d::symbols {

namespace {

// Where a point (p, q) of an outline goes at the position t along the prism's axis.
Vec3 placePrism(const P2d& point, double t, int axis) {
    // Axis 1 puts t in x, axis 2 in y and any other value in z, so axis 0 extrudes along z here,
    // unlike placeCylinder.
    switch (axis) {
        case 1:
            return {t, point.p, point.q};
        case 2:
            return {point.p, t, point.q};
        default:
            return {point.p, point.q, t};
    }
}

// The cylinder numbers its axes by the direction it runs in; the ring lies in the other two.
Vec3 placeCylinder(double p, double q, double t, int axis) {
    switch (axis) {
        case 0:
            return {t, p, q};
        case 1:
            return {p, t, q};
        default:
            return {p, q, t};
    }
}

}  // namespace

// The index is the list's size before the push; colour goes as a float into the last slot, and the
// slot before it is 0.
std::uint32_t Builder::vertex(const Vec3& position, const Vec3& normal, std::uint32_t colour) {
    const auto index = static_cast<std::uint32_t>(vertices_.size());
    vertices_.push_back({static_cast<float>(position.x), static_cast<float>(position.y),
                         static_cast<float>(position.z), static_cast<float>(normal.x),
                         static_cast<float>(normal.y), static_cast<float>(normal.z), 0.0f,
                         static_cast<float>(colour)});
    return index;
}

void Builder::tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
}

void Builder::face(const std::vector<Vec3>& points, const Vec3& reference, std::uint32_t colour) {
    const size_t n = points.size();
    if (n < 3) return;
    // Newell's normal: robust for any planar polygon, whatever its winding.
    Vec3 sum;
    Vec3 centroid;
    for (size_t i = 0; i < n; ++i) {
        sum = sum + cross(points[i], points[(i + 1) % n]);
        centroid = centroid + points[i];
    }
    centroid = centroid * (1.0 / static_cast<double>(n));
    Vec3 normal = normalise(sum);
    // The normal is turned to point away from reference. For example, a box's bottom face, whose
    // centroid lies below the box centre, gets −z; the triangles keep the given point order.
    if (dot(normal, centroid - reference) < 0.0) normal = normal * -1.0;

    const std::uint32_t b = vertex(points[0], normal, colour);
    for (size_t i = 1; i < n; ++i) vertex(points[i], normal, colour);
    // Fans out from the first point, which covers convex polygons; n points give n − 2 triangles.
    for (std::uint32_t k = 2; k < n; ++k) tri(b, b + k - 1, b + k);
}

void Builder::box(const Vec3& min, const Vec3& max, std::uint32_t colour) {
    const Vec3 c = (min + max) * 0.5;
    const Vec3& a = min;
    const Vec3& b = max;
    // Six faces of four fresh vertices each make 24 vertices and 12 triangles, all turned outward
    // by the centre reference.
    face({{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z}}, c, colour);
    face({{a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}}, c, colour);
    face({{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z}}, c, colour);
    face({{a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}}, c, colour);
    face({{a.x, a.y, a.z}, {a.x, b.y, a.z}, {a.x, b.y, b.z}, {a.x, a.y, b.z}}, c, colour);
    face({{b.x, a.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}}, c, colour);
}

void Builder::prism(const std::vector<P2d>& polygon, double a, double b, int axis,
                    std::uint32_t colour) {
    const size_t n = polygon.size();
    if (n == 0) return;
    std::vector<Vec3> low(n);
    std::vector<Vec3> high(n);
    P2d mean;
    for (size_t i = 0; i < n; ++i) {
        low[i] = placePrism(polygon[i], a, axis);
        high[i] = placePrism(polygon[i], b, axis);
        mean.p += polygon[i].p / static_cast<double>(n);
        mean.q += polygon[i].q / static_cast<double>(n);
    }
    // The outline's mean, placed midway between a and b, lies inside a convex outline, so every
    // face points outward.
    const Vec3 reference = placePrism(mean, (a + b) / 2.0, axis);
    face(low, reference, colour);
    face(high, reference, colour);
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        // One quad per edge, with j wrapping the last point to the first; with fewer than 3 points
        // the caps are skipped, but the side quads are still added.
        face({low[i], low[j], high[j], high[i]}, reference, colour);
    }
}

void Builder::cylinder(const Vec3& centre, int axis, double radius, double length, int segments,
                       std::uint32_t colour) {
    if (segments < 3) return;
    const auto n = static_cast<std::uint32_t>(segments);
    std::vector<Vec3> low(n);
    std::vector<Vec3> high(n);
    // Side vertices alternate low and high, so segment k uses base + 2k and base + 2k + 1. They
    // carry radial normals for smooth sides, while the caps get their own flat vertices.
    const std::uint32_t base = static_cast<std::uint32_t>(vertices_.size());
    for (std::uint32_t k = 0; k < n; ++k) {
        const double theta = 2.0 * std::numbers::pi * k / n;
        const double p = std::cos(theta);
        const double q = std::sin(theta);
        low[k] = centre + placeCylinder(radius * p, radius * q, -length / 2.0, axis);
        high[k] = centre + placeCylinder(radius * p, radius * q, length / 2.0, axis);
        const Vec3 normal = placeCylinder(p, q, 0.0, axis);
        vertex(low[k], normal, colour);
        vertex(high[k], normal, colour);
    }
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t l0 = base + 2 * k;
        const std::uint32_t h0 = l0 + 1;
        const std::uint32_t l1 = base + 2 * ((k + 1) % n);
        const std::uint32_t h1 = l1 + 1;
        tri(l0, l1, h1);
        tri(l0, h1, h0);
    }
    face(low, centre, colour);
    face(high, centre, colour);
}

void Builder::sphere(const Vec3& centre, double rx, double ry, double rz, std::uint32_t colour,
                     double minElevation) {
    constexpr std::uint32_t kRings = 10;
    constexpr std::uint32_t kPoints = 19;  // the last repeats the first for the seam
    const std::uint32_t base = static_cast<std::uint32_t>(vertices_.size());
    for (std::uint32_t j = 0; j < kRings; ++j) {
        // Rings run in latitude from minElevation to 90 degrees: 0 gives the upper half in 10°
        // steps and −90 the whole body. No cap closes the lowest ring.
        const double phi =
            (minElevation + (90.0 - minElevation) * j / (kRings - 1)) * std::numbers::pi / 180.0;
        for (std::uint32_t k = 0; k < kPoints; ++k) {
            const double theta = 2.0 * std::numbers::pi * k / (kPoints - 1);
            const double cx = std::cos(phi) * std::cos(theta);
            const double cy = std::cos(phi) * std::sin(theta);
            const double sz = std::sin(phi);
            // (cx/rx, cy/ry, sz/rz) is the direction of the ellipsoid's gradient at the point.
            vertex(centre + Vec3{rx * cx, ry * cy, rz * sz}, normalise({cx / rx, cy / ry, sz / rz}),
                   colour);
        }
    }
    for (std::uint32_t j = 0; j + 1 < kRings; ++j) {
        for (std::uint32_t k = 0; k + 1 < kPoints; ++k) {
            const std::uint32_t a = base + j * kPoints + k;
            const std::uint32_t b = a + kPoints;
            // Two triangles per quad between rings j and j + 1: 9 by 18 quads make 324 triangles,
            // and those at the pole are degenerate.
            tri(a, a + 1, b + 1);
            tri(a, b + 1, b);
        }
    }
}

}  // namespace ql3d::symbols
