#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <string>

#include "ql3d/scene3d.hpp"
#include "ql3d/scene_builder.hpp"
#include "scene_fixture.hpp"

namespace {

using ql3d::Layer;
using ql3d::layerIndex;
using scenetest::TestPackage;

TEST(SceneBuild, WithoutLoadedPackageSaysSo) {
    std::string err;
    EXPECT_EQ(ql3d::Scene3D::build(nullptr, &err), nullptr);
    EXPECT_EQ(err, "Kein Paket geladen");

    err.clear();
    auto unloaded = std::make_shared<const ql3d::Package3D>();
    EXPECT_EQ(ql3d::Scene3D::build(unloaded, &err), nullptr);
    EXPECT_EQ(err, "Kein Paket geladen");
}

// Without terrain file: a 2 x 2 grid at 0 m, skirts and plate at -0.5 m, ground areas flat.
TEST(SceneBuild, FlatPackageHasExactlyKnownGeometry) {
    TestPackage p(1000, 800);
    p.landuse() = scenetest::dataset(
        {scenetest::area("residential", {qltest::outerRing(scenetest::box(-100, -100, 100, 50))})});
    auto scene = p.build();

    EXPECT_FLOAT_EQ(scene->floorZ, -0.5f);
    // Plate: 4 vertices, 2 triangles. Terrain: 4 samples + 4 edges x 4 skirt vertices,
    // 2 cell triangles + 8 skirt triangles. Landuse: one rectangle, 4 vertices, 2 triangles.
    EXPECT_EQ(scene->vertexCount, 4u + 20u + 4u);
    EXPECT_EQ(scene->triangleCount, 2u + 10u + 2u);
    EXPECT_EQ(scene->vertices.size(), scene->vertexCount);
    EXPECT_EQ(scene->indices.size(), 3 * scene->triangleCount);
    EXPECT_EQ(scene->polygonCount, 1u);
    EXPECT_EQ(scene->failedPolygons, 0u);

    const auto range = [&](Layer l) { return scene->ranges[layerIndex(l)]; };
    EXPECT_EQ(range(Layer::Base).first, 0u);
    EXPECT_EQ(range(Layer::Base).count, 6u);
    EXPECT_EQ(range(Layer::Terrain).first, 6u);
    EXPECT_EQ(range(Layer::Terrain).count, 30u);
    EXPECT_EQ(range(Layer::Landuse).first, 36u);
    EXPECT_EQ(range(Layer::Landuse).count, 6u);
    for (Layer l : {Layer::Green, Layer::Water, Layer::Paths, Layer::Streets, Layer::Rails,
                    Layer::Buildings, Layer::Trees, Layer::Contact}) {
        EXPECT_EQ(range(l).first, 42u);
        EXPECT_EQ(range(l).count, 0u);
    }

    for (std::uint32_t i = 0; i < 4; ++i) {
        const ql3d::Vertex& v = scene->vertices[i];
        EXPECT_EQ(std::abs(v.px), 100000.0f);
        EXPECT_EQ(std::abs(v.py), 100000.0f);
        EXPECT_EQ(v.pz, -0.5f);
        EXPECT_EQ(v.nz, 1.0f);
    }
    // Terrain samples at 0 m on the package corners; skirts reach down to the floor.
    int atFloor = 0;
    for (std::uint32_t i = 4; i < 24; ++i) {
        const ql3d::Vertex& v = scene->vertices[i];
        EXPECT_TRUE(v.pz == 0.0f || v.pz == -0.5f);
        EXPECT_EQ(std::abs(v.px), 1000.0f);
        EXPECT_EQ(std::abs(v.py), 800.0f);
        atFloor += v.pz == -0.5f;
    }
    EXPECT_EQ(atFloor, 8);
    for (std::uint32_t i = 24; i < 28; ++i) {
        EXPECT_EQ(scene->vertices[i].pz, 0.0f);
        EXPECT_EQ(scene->vertices[i].nz, 1.0f);
    }
}

TEST(SceneBuild, EveryBuildGetsItsOwnGeometryId) {
    TestPackage p(500, 500);
    auto a = p.build();
    auto b = p.build();
    EXPECT_NE(a->geometryId, 0u);
    EXPECT_GT(b->geometryId, a->geometryId);
    const std::uint64_t next = ql3d::nextGeometryId();
    EXPECT_GT(next, b->geometryId);
}

TEST(SceneBuild, SceneKeepsItsPackage) {
    TestPackage p(500, 500);
    auto package = p.share();
    std::weak_ptr<const ql3d::Package3D> watch = package;
    auto scene = ql3d::Scene3D::build(std::move(package));
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(watch.expired());
    scene.reset();
    EXPECT_TRUE(watch.expired());
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 4096 x 4096 terrain alone is 33.57 million triangles: refused before its mesh, normals or
// vertices take memory, with every layer listed.
TEST(SceneBuild, OversizedTerrainIsRefusedBeforeItIsBuilt) {
    TestPackage p(20000, 20000);
    p.terrain(4096, 4096,
              [](double x, double y) { return static_cast<float>(0.001 * x + y * 1e-4); });
    auto package = p.share();
    const long before = peakKilobytes();
    std::string err;
    EXPECT_EQ(ql3d::Scene3D::build(package, &err), nullptr);
    EXPECT_EQ(err,
              "Szene zu gross (mehr als 20 Mio. Dreiecke; Mio. je Ebene: Grund 0.00, Gelaende "
              "33.57, Landnutzung 0.00, Gruen 0.00, Wasser 0.00, Wege 0.00, Strassen 0.00, "
              "Gebaeude 0.00, Baeume 0.00, Kontakt 0.00, Gleise 0.00)");
    // Building the mesh would have taken well over a gigabyte.
    EXPECT_LT(peakKilobytes() - before, 200 * 1024);
}

// The limit is 60,000,000 indices: reaching it is fine, one triangle more is refused with what
// each layer holds, the refused layer counting what it asked for.
TEST(SceneBuild, BudgetAcceptsTheLimitAndRefusesOneTriangleMore) {
    TestPackage p(500, 500);
    scenetest::LoneBuilder lone(p.get());
    ql3d::SceneBuilder& b = lone.builder;
    b.beginLayer(Layer::Base);
    b.basePlate();
    b.endLayer();
    b.beginLayer(Layer::Terrain);
    EXPECT_NO_THROW(b.chargeIndices(ql3d::SceneBuilder::kMaxIndices - 6));
    try {
        b.chargeIndices(ql3d::SceneBuilder::kMaxIndices - 3);
        ADD_FAILURE() << "no refusal";
    } catch (const ql3d::SceneBuilder::TooLarge& tooLarge) {
        EXPECT_EQ(tooLarge.indexCounts[layerIndex(Layer::Base)], 6u);
        EXPECT_EQ(tooLarge.indexCounts[layerIndex(Layer::Terrain)],
                  ql3d::SceneBuilder::kMaxIndices - 3);
        EXPECT_EQ(tooLarge.indexCounts[layerIndex(Layer::Buildings)], 0u);
    }
    // Counts from a distance and a spacing can be huge; they must not wrap.
    EXPECT_THROW(b.chargeIndices(~std::uint64_t{0}), ql3d::SceneBuilder::TooLarge);
}

}  // namespace
