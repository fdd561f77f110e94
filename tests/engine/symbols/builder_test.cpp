/*
 * Checks the symbol mesh builder, which appends vertices and triangle indices to the two vectors
 * it is constructed on. Each test creates a fresh Mesh, calls one primitive (face, box, prism,
 * cylinder or sphere), and compares the appended vertex and index counts and their layout with
 * what that primitive should produce. The shared checks require whole triangles with in-range
 * indices, and unit normals that point away from a known point inside the shape.
 */
#include "ql3d/symbols/builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ql3d/vec3_ops.hpp"

namespace {

using ql3d::Vec3;
using ql3d::Vertex;
using ql3d::symbols::Builder;

// Gather a vertex's separate float fields into a Vec3 so the vector helpers can work on them.
Vec3 position(const Vertex& v) { return {v.px, v.py, v.pz}; }
Vec3 normal(const Vertex& v) { return {v.nx, v.ny, v.nz}; }

// The builder is declared after both vectors, so member initialisation order guarantees they exist
// when it is constructed from them; declaring it first would hand it vectors not yet built.
struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    Builder builder{vertices, indices};
};

// Every vertex's normal points away from the centre (or lies along the surface, never inward).
void expectOutward(const Mesh& m, const Vec3& centre) {
    for (const Vertex& v : m.vertices) {
        EXPECT_NEAR(ql3d::length(normal(v)), 1.0, 1e-6);
        EXPECT_GT(ql3d::dot(normal(v), position(v) - centre), 0.0)
            << v.px << " " << v.py << " " << v.pz;
    }
}

void expectIndicesValid(const Mesh& m) {
    // Indices come in triples, one per triangle, and each must address a vertex appended so far.
    EXPECT_EQ(m.indices.size() % 3, 0u);
    for (const std::uint32_t i : m.indices) EXPECT_LT(i, m.vertices.size());
}

TEST(SymbolBuilderTest, FaceFansAPolygonWithAnOutwardNormal) {
    Mesh m;
    // The same square from both windings gets the normal away from the reference.
    m.builder.face({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {0.5, 0.5, 0.0}, 3);
    // Reversed winding with the same reference below the plane still gives +z, so the reference
    // point, not the winding, decides the normal.
    m.builder.face({{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}}, {0.5, 0.5, 0.0}, 3);
    // With the reference moved above the plane (z = 2), this square gets -z.
    m.builder.face({{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}}, {0.5, 0.5, 2.0}, 3);
    ASSERT_EQ(m.vertices.size(), 12u);
    // Each polygon is fanned from its first point, (0,1,2) then (0,2,3), and gets its own four
    // vertices, so the second square starts at index 4.
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10,
                                                     8, 10, 11}));
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(m.vertices[i].nz, i < 8 ? 1.0f : -1.0f);
        EXPECT_EQ(m.vertices[i].u, 0.0f);
        // The last argument of face becomes the v coordinate of every vertex; u stays 0.
        EXPECT_EQ(m.vertices[i].v, 3.0f);
    }
    // Fewer than three points make nothing; a degenerate polygon points up.
    m.builder.face({{0, 0, 0}, {1, 0, 0}}, {}, 1);
    EXPECT_EQ(m.vertices.size(), 12u);
    m.builder.face({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 0, -1}, 1);
    EXPECT_EQ(m.vertices.back().nz, 1.0f);
}

TEST(SymbolBuilderTest, BoxHasSixOutwardFaces) {
    Mesh m;
    // Six faces of four unshared vertices give 24; two triangles per face give 36 indices.
    m.builder.box({-1.0, -2.0, 0.5}, {3.0, 1.0, 1.5}, 4);
    EXPECT_EQ(m.vertices.size(), 24u);
    EXPECT_EQ(m.indices.size(), 36u);
    expectIndicesValid(m);
    // The midpoint of the two corners: ((-1+3)/2, (-2+1)/2, (0.5+1.5)/2).
    expectOutward(m, {1.0, -0.5, 1.0});
    // In order: bottom, top, min y, max y, min x, max x.
    const std::vector<Vec3> normals{{0, 0, -1}, {0, 0, 1}, {0, -1, 0},
                                    {0, 1, 0},  {-1, 0, 0}, {1, 0, 0}};
    // Each face's four vertices are consecutive and carry exactly the axis-aligned normal, with no
    // rounding.
    for (size_t f = 0; f < 6; ++f) {
        for (size_t k = 0; k < 4; ++k) {
            const Vec3 n = normal(m.vertices[4 * f + k]);
            EXPECT_EQ(n.x, normals[f].x);
            EXPECT_EQ(n.y, normals[f].y);
            EXPECT_EQ(n.z, normals[f].z);
        }
    }
}

TEST(SymbolBuilderTest, PrismPlacesItsOutlineByAxis) {
    const std::vector<ql3d::symbols::P2d> triangle{{0.0, 0.0}, {2.0, 0.0}, {0.0, 1.0}};
    struct Case {
        int axis;
        Vec3 first;  // where (0, 0) lands at t = a
        Vec3 centre;
    };
    // Axis 0 maps outline (x, y) and extrusion t to (x, y, t), axis 1 to (t, x, y), axis 2 to (x,
    // t, y); each centre is the triangle's centroid (2/3, 1/3) placed that way at t = 0, midway
    // between -1 and 1.
    for (const Case& c : {Case{0, {0, 0, -1}, {2.0 / 3, 1.0 / 3, 0}},
                          Case{1, {-1, 0, 0}, {0, 2.0 / 3, 1.0 / 3}},
                          Case{2, {0, -1, 0}, {2.0 / 3, 0, 1.0 / 3}}}) {
        Mesh m;
        m.builder.prism(triangle, -1.0, 1.0, c.axis, 2);
        // Two caps and one quad per edge.
        EXPECT_EQ(m.vertices.size(), 6u * 3u);
        EXPECT_EQ(m.indices.size(), 12u * 3u - 12u);
        expectIndicesValid(m);
        expectOutward(m, c.centre);
        EXPECT_EQ(position(m.vertices[0]).x, c.first.x);
        EXPECT_EQ(position(m.vertices[0]).y, c.first.y);
        EXPECT_EQ(position(m.vertices[0]).z, c.first.z);
    }
}

TEST(SymbolBuilderTest, CylinderAlongEachAxis) {
    const Vec3 centre{1.0, 2.0, 3.0};
    for (int axis = 0; axis < 3; ++axis) {
        for (const int n : {3, 12, 28}) {
            Mesh m;
            // Radius 0.5 and length 4 along the axis through centre; the counts, 4n vertices and
            // 12n - 12 indices, match those of an n-point prism.
            m.builder.cylinder(centre, axis, 0.5, 4.0, n, 3);
            EXPECT_EQ(m.vertices.size(), 4u * n);
            EXPECT_EQ(m.indices.size(), 12u * n - 12u);
            expectIndicesValid(m);
            expectOutward(m, centre);
            for (const Vertex& v : m.vertices) {
                const Vec3 d = position(v) - centre;
                const double along = axis == 0 ? d.x : axis == 1 ? d.y : d.z;
                EXPECT_NEAR(std::fabs(along), 2.0, 1e-6);
                // Distance from the axis is what remains of |d| once the axial part is removed,
                // sqrt(|d|² - along²), and must equal the radius.
                EXPECT_NEAR(std::sqrt(ql3d::dot(d, d) - along * along), 0.5, 1e-6);
            }
        }
    }
}

TEST(SymbolBuilderTest, SphereAndDome) {
    const Vec3 centre{0.0, 0.0, 2.0};
    Mesh closed;
    // Semi-axes 1, 2 and 0.5 along x, y and z, as the ellipsoid equation below shows.
    closed.builder.sphere(centre, 1.0, 2.0, 0.5, 7, -90.0);
    EXPECT_EQ(closed.vertices.size(), 190u);
    EXPECT_EQ(closed.indices.size(), 972u);
    expectIndicesValid(closed);
    double lowest = 1e9;
    for (const Vertex& v : closed.vertices) {
        const Vec3 d = position(v) - centre;
        EXPECT_NEAR(d.x * d.x + d.y * d.y / 4.0 + d.z * d.z * 4.0, 1.0, 1e-5);
        lowest = std::min(lowest, d.z);
        // Away from the centre, but only the poles' normals are exactly radial.
        EXPECT_GE(ql3d::dot(normal(v), d), 0.0);
    }
    // With -90 as its last argument the mesh reaches the bottom pole, 0.5 below the centre.
    EXPECT_NEAR(lowest, -0.5, 1e-6);

    Mesh dome;
    dome.builder.sphere(centre, 1.0, 1.0, 1.0, 0, 0.0);
    EXPECT_EQ(dome.vertices.size(), 190u);
    for (const Vertex& v : dome.vertices) {
        // With 0 as its last argument no vertex lies below the centre's height.
        EXPECT_GE(v.pz, 2.0f);
        const Vec3 d = position(v) - centre;
        // On a unit sphere a radial normal equals d, so the dot product is |d|² = 1; every dome
        // normal is therefore exactly radial, unlike those of the stretched sphere above.
        EXPECT_NEAR(ql3d::dot(normal(v), d), 1.0, 1e-6);
    }
}

}  // namespace
