/*
 * Tests SceneBuilder::contactShadows. For each queued contact footprint it lays a flat band on the
 * ground, with one inner vertex on each ring corner and one outer vertex pushed out by a width
 * that depends on building height. The helper band runs this alone on a LoneBuilder with one
 * queued contact inside a Contact layer. It checks that the queue is emptied and its memory
 * released, and returns the vertices and indices that were made. Further tests check the width per
 * height, the cap on sharp corners, terrain draping and which buildings get bands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ql3d/scene_builder.hpp"
#include "scene_fixture.hpp"

namespace {

using ql3d::Layer;
using ql3d::P2;
using scenetest::TestPackage;

struct Band {
    std::vector<ql3d::Vertex> vertices;
    std::vector<std::uint32_t> indices;
};

Band band(const ql3d::Package3D& package, std::vector<P2> ring, double height) {
    scenetest::LoneBuilder lone(package);
    // Queues a single contact; beginLayer must come before contactShadows so the band lands in the
    // Contact layer.
    lone.builder.contacts.push_back({std::move(ring), 0.0, height});
    lone.builder.beginLayer(Layer::Contact);
    lone.builder.contactShadows();
    lone.builder.endLayer();
    EXPECT_TRUE(lone.builder.contacts.empty());
    // Zero capacity means the queue's storage is released, not just cleared.
    EXPECT_EQ(lone.builder.contacts.capacity(), 0u);
    return {lone.scene.vertices, lone.scene.indices};
}

// height is the building height; width is the expected band width around it.
struct WidthCase {
    double height;
    double width;
};

void PrintTo(const WidthCase& c, std::ostream* os) {
    *os << c.height << " m high";
}

class SceneContactWidth : public testing::TestWithParam<WidthCase> {};

// Around a square the outer rim is the square grown by the width: mitred corners lie at
// (w, w) from the footprint's corners.
TEST_P(SceneContactWidth, GrowsWithTheBuilding) {
    const WidthCase c = GetParam();
    TestPackage p(500, 500);
    const std::vector<P2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Band b = band(p.get(), square, c.height);
    // One inner/outer pair per corner; four quads of two triangles give 24 indices.
    ASSERT_EQ(b.vertices.size(), 8u);
    ASSERT_EQ(b.indices.size(), 24u);
    for (std::size_t i = 0; i < 4; ++i) {
        const ql3d::Vertex& inner = b.vertices[2 * i];
        const ql3d::Vertex& outer = b.vertices[2 * i + 1];
        EXPECT_EQ(inner.px, square[i].x);
        EXPECT_EQ(inner.py, square[i].y);
        EXPECT_EQ(inner.v, 0.0f);
        EXPECT_EQ(outer.v, 1.0f);
        // Each corner moves away from the square's centre, so the outer rim is the square grown by
        // the width on every side.
        const double sx = square[i].x == 0 ? -1 : 1, sy = square[i].y == 0 ? -1 : 1;
        EXPECT_NEAR(outer.px, square[i].x + sx * c.width, 1e-5);
        EXPECT_NEAR(outer.py, square[i].y + sy * c.width, 1e-5);
        for (const ql3d::Vertex* v : {&inner, &outer}) {
            EXPECT_EQ(v->nz, 1.0f);
            EXPECT_EQ(v->u, 0.0f);
            EXPECT_EQ(v->pz, 0.0f);
        }
    }
    // The band covers the rim between the two squares without overlap: every triangle turns
    // the same way (clockwise seen from above; the main pass draws both sides).
    double area = 0;
    for (std::size_t k = 0; k < b.indices.size(); k += 3) {
        const ql3d::Vertex& a = b.vertices[b.indices[k]];
        const ql3d::Vertex& q = b.vertices[b.indices[k + 1]];
        const ql3d::Vertex& r = b.vertices[b.indices[k + 2]];
        // Twice the signed area; a negative value means clockwise seen from above.
        const double twice = (q.px - a.px) * (r.py - a.py) - (q.py - a.py) * (r.px - a.px);
        EXPECT_LT(twice, 0.0);
        area -= twice / 2;
    }
    // The rim area is the outer square less the footprint: for width 2.5, 15 * 15 - 100 = 125.
    EXPECT_NEAR(area, std::pow(10 + 2 * c.width, 2) - 100, 1e-3);
}

// Width grows with height, 2 m giving 2.5 and 10 m giving 3.5, and stays at 9 from 40 m up.
INSTANTIATE_TEST_SUITE_P(Heights, SceneContactWidth,
                         testing::Values(WidthCase{2, 2.5}, WidthCase{10, 3.5}, WidthCase{40, 9},
                                         WidthCase{1200, 9}));

TEST(SceneContacts, SharpCornerIsCapped) {
    TestPackage p(500, 500);
    // A long thin triangle whose tip at (100, 2) makes a very sharp corner.
    const std::vector<P2> spike{{0, 0}, {100, 2}, {0, 4}};
    const Band b = band(p.get(), spike, 40);
    for (std::size_t i = 0; i < spike.size(); ++i) {
        const ql3d::Vertex& outer = b.vertices[2 * i + 1];
        const double reach = std::hypot(outer.px - spike[i].x, outer.py - spike[i].y);
        // No outer vertex reaches further than width / 0.35, about 25.7 m, nor comes closer than
        // the 9 m width.
        EXPECT_LE(reach, 9.0 / 0.35 + 1e-4);
        EXPECT_GE(reach, 9.0 - 1e-4);
    }
    // Vertex 3 is the outer vertex of ring corner 1, the tip, where the cap is reached exactly.
    const ql3d::Vertex& tip = b.vertices[3];
    EXPECT_NEAR(std::hypot(tip.px - 100, tip.py - 2), 9.0 / 0.35, 1e-4);
}

TEST(SceneContacts, LieOnTheTerrain) {
    TestPackage p(500, 500);
    p.terrain(11, 11,
              [](double x, double y) { return static_cast<float>(x * 0.2 + y * y * 1e-3); });
    // A sloped, curved height field, so a band left flat would miss heightOnMesh.
    const Band b = band(p.get(), {{0, 0}, {30, 0}, {30, 20}, {0, 20}}, 12);
    for (const ql3d::Vertex& v : b.vertices) {
        EXPECT_NEAR(v.pz, p.get().terrain.heightOnMesh(v.px, v.py), 1e-4);
    }
}

// Each house has a hole ring. Per the count below, min 0.4 and no attribute count as on the
// ground, while min 0.6 does not.
TEST(SceneContacts, OnlyForBuildingsOnTheGround) {
    TestPackage p(500, 500);
    auto house = [](double x, const std::string& attributes3d) {
        qltest::QldFeature f =
            scenetest::area("house", {qltest::outerRing(scenetest::box(x, 0, x + 10, 10)),
                                      qltest::holeRing(scenetest::box(x + 2, 2, x + 4, 4))});
        f.attributes3d = attributes3d;
        return f;
    };
    p.buildings3d() =
        scenetest::dataset({house(0, "ql3d1;min=0.4"), house(50, "ql3d1;min=0.6"), house(100, "")});
    auto scene = p.build();
    // Two buildings on the ground, one band each around their outer ring only.
    EXPECT_EQ(scene->ranges[ql3d::layerIndex(Layer::Contact)].count, 2u * 4 * 6);
}

}  // namespace
