/*
 * Writes a generated town to a temporary folder, loads it as a package and builds its whole scene.
 * The first test checks that the counters agree with the package and the stored arrays, that every
 * index is in range, and that layer ranges follow kLayerBuildOrder with no gaps. The second shows
 * that two builds of one package differ only in their geometry ids.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ql3d/package3d.hpp"
#include "ql3d/scene3d.hpp"
#include "qltest/synthetic_package.hpp"
#include "qltest/temp_dir.hpp"

namespace {

using ql3d::Layer;
using ql3d::layerIndex;

// Fills written with what the generator reports, such as its building part count, and throws with
// the load error if the folder fails to load.
std::shared_ptr<const ql3d::Package3D> loadTown(const qltest::TempDir& dir,
                                                const qltest::PackageOptions& options,
                                                qltest::PlacePackage* written) {
    *written = qltest::generatePlacePackage(dir / "town", options);
    auto package = std::make_shared<ql3d::Package3D>();
    std::string err;
    if (!package->load(written->folder.string(), &err)) throw std::runtime_error(err);
    return package;
}

// A whole generated town: every layer filled, every index in range, the counters agreeing
// with the package, layers in build order.
TEST(ScenePackage, GeneratedTownBuildsCompletely) {
    qltest::TempDir dir;
    qltest::PlacePackage written;
    auto package = loadTown(dir, {}, &written);
    std::string err;
    auto scene = ql3d::Scene3D::build(package, &err);
    ASSERT_NE(scene, nullptr) << err;

    EXPECT_EQ(scene->buildingCount, package->buildings3d.records.size());
    EXPECT_EQ(scene->buildingParts, written.buildingParts);
    std::uint64_t sources = 0;
    // Every building is counted in exactly one height source, so the sums agree.
    for (std::uint32_t n : scene->heightSources) sources += n;
    EXPECT_EQ(sources, scene->buildingCount);
    EXPECT_GT(scene->treeCount, 0u);
    EXPECT_GT(scene->polygonCount, 0u);
    EXPECT_GT(scene->maxBuildingHeight, 0.0f);
    EXPECT_GT(scene->buildMs, 0.0);
    EXPECT_EQ(scene->triangleCount * 3, scene->indices.size());
    EXPECT_EQ(scene->vertexCount, scene->vertices.size());
    // ASSERT stops the test at the first index outside the vertex array.
    for (std::uint32_t i : scene->indices) ASSERT_LT(i, scene->vertices.size());

    std::uint32_t next = 0;
    // Each layer must start where the previous one in build order ended. The running sum must
    // finally reach the index count.
    for (Layer l : ql3d::kLayerBuildOrder) {
        EXPECT_EQ(scene->ranges[layerIndex(l)].first, next) << ql3d::layerName(l);
        next += scene->ranges[layerIndex(l)].count;
    }
    EXPECT_EQ(next, scene->indices.size());
    // Only these layers are required to have triangles and chunks in the default town.
    for (Layer l : {Layer::Terrain, Layer::Landuse, Layer::Green, Layer::Water, Layer::Buildings,
                    Layer::Trees, Layer::Contact}) {
        EXPECT_GT(scene->ranges[layerIndex(l)].count, 0u) << ql3d::layerName(l);
        EXPECT_FALSE(scene->chunks[layerIndex(l)].empty()) << ql3d::layerName(l);
    }
}

TEST(ScenePackage, TwoBuildsAreEqualButForTheirIds) {
    qltest::TempDir dir;
    qltest::PlacePackage written;
    qltest::PackageOptions options;
    options.seed = 5;
    auto package = loadTown(dir, options, &written);
    auto a = ql3d::Scene3D::build(package);
    auto b = ql3d::Scene3D::build(package);
    ASSERT_TRUE(a && b);
    // Each build takes a new id even from the same package.
    EXPECT_NE(a->geometryId, b->geometryId);
    ASSERT_EQ(a->vertices.size(), b->vertices.size());
    // memcmp compares float bits exactly, with no tolerance.
    EXPECT_EQ(std::memcmp(a->vertices.data(), b->vertices.data(),
                          a->vertices.size() * sizeof(ql3d::Vertex)),
              0);
    EXPECT_EQ(a->indices, b->indices);
    EXPECT_EQ(a->roofGround, b->roofGround);
}

}  // namespace
