/*
 * Tests single SceneBuilder operations on a builder over its own scene: grouping a record's rings
 * into polygons, and turning a ring into local metres. It also tests two results of a full build,
 * counted failed triangulations and the terrain mesh with its skirts. grouped puts the given rings
 * into a one-feature dataset and collects what the polygons callback hands over, one entry per
 * polygon.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ql3d/scene_builder.hpp"
#include "ql3d/terrain.hpp"
#include "scene_fixture.hpp"

namespace {

using ql3d::Layer;
using ql3d::P2;
using scenetest::TestPackage;
using Rings = std::vector<std::vector<P2>>;

// The rings handed to the callback, one entry per polygon.
std::vector<Rings> grouped(const std::vector<qltest::QldRing>& rings) {
    TestPackage p(1000, 1000);
    const ql::Dataset d = scenetest::dataset({scenetest::area("park", rings)});
    scenetest::LoneBuilder lone(p.get());
    std::vector<Rings> out;
    // Each callback gets one polygon, its outer ring first and then its holes.
    lone.builder.polygons(d, d.records.at(0), [&](const Rings& r) { out.push_back(r); });
    return out;
}

TEST(ScenePolygons, GroupsHolesWithTheirOuterRing) {
    using qltest::holeRing;
    using qltest::openLine;
    using qltest::outerRing;
    using scenetest::box;
    const auto polygons = grouped({
        outerRing(box(0, 0, 100, 100), 1),
        holeRing(box(10, 10, 20, 20), 1),
        openLine({scenetest::at(0, 0), scenetest::at(50, 50)}),
        holeRing(box(30, 30, 40, 40), 1),
        outerRing(box(200, 0, 300, 100), 2),
    });
    // The open line is skipped, so the second hole still joins the first polygon, which has three
    // rings. The second outer ring starts a new polygon.
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0].size(), 3u);
    EXPECT_EQ(polygons[1].size(), 1u);
    // The first ring is the outer box; its second corner is (100, 0).
    EXPECT_NEAR(polygons[0][0][1].x, 100.0, 1e-6);
    // The third ring is the hole at 30..40, placed after the skipped open line.
    EXPECT_NEAR(polygons[0][2][0].x, 30.0, 1e-6);
    EXPECT_NEAR(polygons[1][0][0].x, 200.0, 1e-6);
}

// A hole before any outer ring is lost, unless its group says it stands for one.
TEST(ScenePolygons, LeadingHoleNeedsTheNoGroupWord) {
    // A hole of group 0 with no outer ring before it yields nothing.
    EXPECT_TRUE(grouped({qltest::holeRing(scenetest::box(0, 0, 10, 10), 0)}).empty());
    // A leading hole with group 0xFFFFFFFF opens a polygon itself. The next hole, though of group
    // 7, joins it as its second ring.
    const auto kept = grouped({qltest::holeRing(scenetest::box(0, 0, 10, 10), 0xFFFFFFFFu),
                               qltest::holeRing(scenetest::box(2, 2, 4, 4), 7)});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].size(), 2u);
}

TEST(ScenePolygons, LocalDropsRepeatedPoints) {
    TestPackage p(1000, 1000);
    const ql::Dataset d = scenetest::dataset({scenetest::area(
        "x", {qltest::outerRing({scenetest::at(10, 20), scenetest::at(10, 20),
                                 scenetest::at(30, 20), scenetest::at(10, 20)})})});
    scenetest::LoneBuilder lone(p.get());
    // The stale point shows that local replaces the contents of out instead of appending to them.
    std::vector<P2> out{{1, 1}};
    lone.builder.local(d, d.rings.at(0), out);
    // Of the four input points only the consecutive duplicate is dropped; the closing repeat of
    // the first point remains.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NEAR(out[0].x, 10.0, 1e-6);
    EXPECT_NEAR(out[0].y, 20.0, 1e-6);
    EXPECT_NEAR(out[1].x, 30.0, 1e-6);
    EXPECT_NEAR(out[2].x, 10.0, 1e-6);
}

// A ring that does not triangulate is counted and skipped; the build goes on.
TEST(ScenePolygons, FailedTriangulationIsCounted) {
    TestPackage p(1000, 1000);
    // The first ring is three collinear points with no area, so it fails to triangulate. The box
    // triangulates to 2 triangles, 6 indices.
    p.parks() = scenetest::dataset({
        scenetest::area("park", {qltest::outerRing({scenetest::at(0, 0), scenetest::at(10, 10),
                                                    scenetest::at(20, 20)})}),
        scenetest::area("park", {qltest::outerRing(scenetest::box(0, 0, 10, 10))}),
    });
    auto scene = p.build();
    EXPECT_EQ(scene->polygonCount, 2u);
    EXPECT_EQ(scene->failedPolygons, 1u);
    EXPECT_EQ(scene->ranges[ql3d::layerIndex(Layer::Green)].count, 6u);
}

// Every cell of the mesh lies on heightOnMesh: its two triangles meet on the south-west to
// north-east diagonal and turn counter-clockwise; skirts close the edges down to floorZ.
TEST(SceneTerrain, MeshMatchesHeightOnMesh) {
    TestPackage p(800, 600);
    p.terrain(9, 7, [](double x, double y) {
        return static_cast<float>(50 + 40 * std::sin(x / 90) * std::cos(y / 70));
    });
    auto scene = p.build();
    const ql3d::Terrain& t = p.get().terrain;
    const ql3d::LayerRange range = scene->ranges[ql3d::layerIndex(Layer::Terrain)];
    // 9 x 7 samples make 8 x 6 cells of 2 triangles, which is 96. The four edges have 2 * (8 + 6)
    // = 28 segments with 2 skirt triangles each, which is 56. At 3 indices each that makes 456.
    EXPECT_EQ(range.count, 3u * (2 * 8 * 6 + 2 * 2 * (8 + 6)));
    EXPECT_FLOAT_EQ(scene->floorZ, t.minHeight - 0.5f);
    int skirts = 0;
    for (std::uint32_t k = range.first; k < range.first + range.count; k += 3) {
        const ql3d::Vertex& a = scenetest::vertexOf(*scene, k);
        const ql3d::Vertex& b = scenetest::vertexOf(*scene, k + 1);
        const ql3d::Vertex& c = scenetest::vertexOf(*scene, k + 2);
        // Surface triangles of this gentle mesh all have a nonzero nz, so nz == 0 marks a skirt.
        if (a.nz == 0.0f) {
            // Skirt: vertical, outward normal, reaching the floor.
            ++skirts;
            EXPECT_TRUE(a.pz == scene->floorZ || b.pz == scene->floorZ || c.pz == scene->floorZ);
            // For a skirt on the east edge x = 800, the normal (1, 0) gives 800 / 800 = 1. Any
            // other direction or edge gives less.
            const double outward = a.nx * a.px / 800.0 + a.ny * a.py / 600.0;
            EXPECT_NEAR(outward, 1.0, 1e-6);
            continue;
        }
        // A positive signed area means counter-clockwise seen from above.
        const double area = (b.px - a.px) * (c.py - a.py) - (b.py - a.py) * (c.px - a.px);
        EXPECT_GT(area, 0.0);
        // The plane through the three vertices is the mesh at the centroid.
        const double cx = (a.px + b.px + c.px) / 3.0;
        const double cy = (a.py + b.py + c.py) / 3.0;
        // On a planar triangle the height at the centroid is the mean of its three corner heights.
        EXPECT_NEAR((a.pz + b.pz + c.pz) / 3.0, t.heightOnMesh(cx, cy), 1e-3);
        const double len = std::sqrt(a.nx * a.nx + a.ny * a.ny + a.nz * a.nz);
        EXPECT_NEAR(len, 1.0, 1e-6);
    }
    // The 56 skirt triangles counted above.
    EXPECT_EQ(skirts, 2 * 2 * (8 + 6));
}

}  // namespace
