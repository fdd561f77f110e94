#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ql3d/scene_builder.hpp"
#include "ql3d/terrain.hpp"
#include "scene_fixture.hpp"
#include "qltest/splitmix64.hpp"

namespace {

using ql3d::Layer;
using ql3d::P2;
using scenetest::TestPackage;

double cross(P2 a, P2 b, P2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

P2 xy(const ql3d::Vertex& v) {
    return {v.px, v.py};
}

// A hilly 9 x 7 grid over a package of 800 x 600 m: cells of 200 x 200 m.
TestPackage hills() {
    TestPackage p(800, 600);
    p.terrain(9, 7, [](double x, double y) {
        return static_cast<float>(100 + 30 * std::sin(x / 170) + 20 * std::cos(y / 130));
    });
    return p;
}

struct Draped {
    std::vector<ql3d::Vertex> vertices;
    std::vector<std::uint32_t> indices;
};

Draped drape(const ql3d::Package3D& package, P2 a, P2 b, P2 c) {
    scenetest::LoneBuilder lone(package);
    lone.builder.terrainNormals();
    lone.builder.beginLayer(Layer::Landuse);
    lone.builder.drapeTriangle(a, b, c);
    lone.builder.endLayer();
    return {lone.scene.vertices, lone.scene.indices};
}

// The mesh triangle (cell i, j and its half) that holds a point strictly inside a piece.
struct MeshTriangle {
    long i, j;
    bool southEast;
};

MeshTriangle meshTriangleOf(const ql3d::Terrain& t, P2 p) {
    const double gx = std::clamp((p.x - t.originX) / t.cellX, 0.0, t.cols - 1.0);
    const double gy = std::clamp((p.y - t.originY) / t.cellY, 0.0, t.rows - 1.0);
    const long i = std::min<long>(t.cols - 2, static_cast<long>(gx));
    const long j = std::min<long>(t.rows - 2, static_cast<long>(gy));
    // Beyond the grid the outermost cells and their diagonal carry on.
    const double fx = (p.x - t.originX) / t.cellX - i;
    const double fy = (p.y - t.originY) / t.cellY - j;
    return {i, j, fx >= fy};
}

// Every fan vertex lies on heightOnMesh; every fan lies in one mesh triangle (the outermost
// cells stretched beyond the grid); the fans cover the input triangle's area exactly and turn
// counter-clockwise.
void expectDraped(const ql3d::Terrain& t, const Draped& d, P2 a, P2 b, P2 c) {
    ASSERT_FALSE(d.indices.empty());
    for (const ql3d::Vertex& v : d.vertices) {
        EXPECT_NEAR(v.pz, t.heightOnMesh(v.px, v.py), 2e-4) << v.px << ", " << v.py;
    }
    double area = 0.0;
    for (std::size_t k = 0; k < d.indices.size(); k += 3) {
        const P2 p = xy(d.vertices[d.indices[k]]);
        const P2 q = xy(d.vertices[d.indices[k + 1]]);
        const P2 r = xy(d.vertices[d.indices[k + 2]]);
        const double twice = cross(p, q, r);
        EXPECT_GE(twice, -1e-6);
        area += twice / 2;
        if (twice < 1e-3) continue;  // slivers say nothing about their cell
        const P2 centre{(p.x + q.x + r.x) / 3, (p.y + q.y + r.y) / 3};
        const MeshTriangle m = meshTriangleOf(t, centre);
        const double x0 = t.originX + t.cellX * m.i;
        const double y0 = t.originY + t.cellY * m.j;
        for (const P2& v : {p, q, r}) {
            const double fx = (v.x - x0) / t.cellX;
            const double fy = (v.y - y0) / t.cellY;
            const double tol = 1e-4;
            if (m.i > 0) {
                EXPECT_GE(fx, -tol);
            }
            if (m.i < t.cols - 2) {
                EXPECT_LE(fx, 1 + tol);
            }
            if (m.j > 0) {
                EXPECT_GE(fy, -tol);
            }
            if (m.j < t.rows - 2) {
                EXPECT_LE(fy, 1 + tol);
            }
            if (m.southEast) {
                EXPECT_GE(fx - fy, -tol);
            } else {
                EXPECT_LE(fx - fy, tol);
            }
        }
    }
    EXPECT_NEAR(area, cross(a, b, c) / 2, 1e-6 * std::abs(cross(a, b, c)) + 0.05);
}

TEST(Drape, RandomTrianglesFollowTheMesh) {
    TestPackage p = hills();
    const ql3d::Terrain& t = p.get().terrain;
    qltest::SplitMix64 rng(42);
    for (int n = 0; n < 200; ++n) {
        P2 a{rng.uniform(-900, 900), rng.uniform(-700, 700)};
        P2 b{rng.uniform(-900, 900), rng.uniform(-700, 700)};
        P2 c{rng.uniform(-900, 900), rng.uniform(-700, 700)};
        if (cross(a, b, c) < 0) std::swap(b, c);
        if (cross(a, b, c) < 1.0) continue;
        SCOPED_TRACE(n);
        expectDraped(t, drape(p.get(), a, b, c), a, b, c);
    }
}

TEST(Drape, TriangleInsideOneCellGivesOneFanPerHalf) {
    TestPackage p = hills();
    const ql3d::Terrain& t = p.get().terrain;
    // Cell (4, 3) spans x 0..200, y 0..200. Wholly south-east of its diagonal: one fan.
    P2 a{50, 10}, b{190, 20}, c{180, 150};
    Draped d = drape(p.get(), a, b, c);
    EXPECT_EQ(d.vertices.size(), 3u);
    expectDraped(t, d, a, b, c);
    // Across the diagonal: two fans.
    a = {20, 60}, b = {150, 40}, c = {120, 180};
    d = drape(p.get(), a, b, c);
    expectDraped(t, d, a, b, c);
    // Two fans of n and m points have n - 2 + m - 2 triangles.
    EXPECT_EQ(d.indices.size() / 3, d.vertices.size() - 4);
}

TEST(Drape, TriangleBeyondTheGridKeepsItsOutsidePart) {
    TestPackage p = hills();
    const ql3d::Terrain& t = p.get().terrain;
    const P2 a{-1500, -1200}, b{-700, -1200}, c{-1500, -500};
    Draped d = drape(p.get(), a, b, c);
    expectDraped(t, d, a, b, c);
    // Outside the grid the clamped edge heights carry on.
    bool sawOutside = false;
    for (const ql3d::Vertex& v : d.vertices) {
        if (v.px < -800 && v.py < -600) {
            sawOutside = true;
            EXPECT_FLOAT_EQ(v.pz, t.heights[0]);
        }
    }
    EXPECT_TRUE(sawOutside);
}

// On a plane the Sobel normals are exact away from the edges, and draping interpolates them.
TEST(Drape, NormalsComeFromTheTerrain) {
    TestPackage p(800, 600);
    p.terrain(9, 7, [](double x, double y) { return static_cast<float>(0.3 * x - 0.1 * y); });
    Draped d = drape(p.get(), {-300, -200}, {300, -200}, {0, 250});
    const double len = std::sqrt(0.3 * 0.3 + 0.1 * 0.1 + 1);
    for (const ql3d::Vertex& v : d.vertices) {
        EXPECT_NEAR(v.nx, -0.3 / len, 1e-5);
        EXPECT_NEAR(v.ny, 0.1 / len, 1e-5);
        EXPECT_NEAR(v.nz, 1 / len, 1e-5);
        EXPECT_EQ(v.u, 0.0f);
        EXPECT_EQ(v.v, 0.0f);
    }
}

// Ground areas of a package with terrain are draped, those of a flat package lie at its height.
TEST(Drape, GroundAreasAreDrapedOnlyOverTerrain) {
    TestPackage p = hills();
    p.water() = scenetest::dataset(
        {scenetest::area("lake", {qltest::outerRing(scenetest::box(-350, -250, 420, 330))})});
    auto scene = p.build();
    const ql3d::LayerRange range = scene->ranges[ql3d::layerIndex(Layer::Water)];
    ASSERT_GT(range.count, 6u);
    double area = 0.0;
    for (std::uint32_t k = range.first; k < range.first + range.count; k += 3) {
        const ql3d::Vertex& a = scenetest::vertexOf(*scene, k);
        const ql3d::Vertex& b = scenetest::vertexOf(*scene, k + 1);
        const ql3d::Vertex& c = scenetest::vertexOf(*scene, k + 2);
        for (const ql3d::Vertex* v : {&a, &b, &c}) {
            EXPECT_NEAR(v->pz, p.get().terrain.heightOnMesh(v->px, v->py), 2e-4);
        }
        area += cross(xy(a), xy(b), xy(c)) / 2;
    }
    EXPECT_NEAR(area, 770.0 * 580.0, 0.5);
    EXPECT_EQ(scene->polygonCount, 1u);
}

// Corners on mesh samples and edges along column, row and diagonal lines make clipping keep
// pieces that are only a point or a line; none of them becomes a triangle or a vertex, and the
// covered area stays the input's.
TEST(Drape, PiecesWithoutAreaGiveNoTriangles) {
    TestPackage p = hills();
    const ql3d::Terrain& t = p.get().terrain;
    struct Case {
        P2 a, b, c;
    };
    // Samples lie at (-800 + 200 c, -600 + 200 r); diagonals run south-west to north-east.
    const Case cases[] = {
        {{0, 0}, {200, 0}, {200, 200}},        // the south-east half of one cell
        {{0, 0}, {200, 200}, {0, 200}},        // its north-west half
        {{-200, -200}, {200, -200}, {200, 200}},  // four cells, hypotenuse on diagonals
        {{-400, 0}, {400, 0}, {0, 400}},       // corners on samples, edges along diagonals
        {{-400, -400}, {400, -400}, {-400, 400}},  // edges along a row and a column
        {{0, 0}, {150, 30}, {60, 170}},        // one corner on a sample
        // Corners on a 50 m lattice: rounding puts crossings next to corners on the lines.
        {{-150, -450}, {50, 350}, {-650, -200}},
        {{-550, 400}, {400, -450}, {700, 450}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y
                                          << " " << c.c.x << "," << c.c.y);
        const Draped d = drape(p.get(), c.a, c.b, c.c);
        expectDraped(t, d, c.a, c.b, c.c);
        std::vector<bool> used(d.vertices.size(), false);
        for (std::size_t k = 0; k < d.indices.size(); k += 3) {
            const P2 p0 = xy(d.vertices[d.indices[k]]);
            const P2 p1 = xy(d.vertices[d.indices[k + 1]]);
            const P2 p2 = xy(d.vertices[d.indices[k + 2]]);
            EXPECT_GT(cross(p0, p1, p2), 0.0) << "triangle " << k / 3;
            for (std::size_t m = k; m < k + 3; ++m) used[d.indices[m]] = true;
        }
        EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
    }
}

TEST(Drape, DrapedPointsKeepTheirCellEvenFarAway) {
    TestPackage p = hills();
    // Huge and non-finite coordinates are clamped before any index is formed.
    Draped d = drape(p.get(), {-1e300, -1e300}, {1e300, -1e300}, {0, 1e300});
    for (const ql3d::Vertex& v : d.vertices) EXPECT_FALSE(std::isnan(v.pz));
    d = drape(p.get(), {NAN, 0}, {10, 0}, {0, 10});
    for (const ql3d::Vertex& v : d.vertices) EXPECT_FALSE(std::isnan(v.pz));
}

}  // namespace
