#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ql3d/package3d.hpp"
#include "ql3d/road_ribbon.hpp"
#include "ql3d/scene3d.hpp"
#include "ql3d/scene_builder.hpp"
#include "qltest/qld_writer.hpp"

using ql3d::Layer;
using ql3d::Package3D;
using ql3d::Scene3D;
using ql3d::SceneBuilder;
using ql3d::Vertex;

namespace {

constexpr double kMetresPerDegree = 111319.49;  // the local frame's default, both axes

struct Line {
    std::string featureClass;
    std::vector<ql::Point> points;  // longitude, latitude
    std::string attributes3d;
};

ql::Dataset roadsOf(const std::vector<Line>& lines) {
    qltest::QldWriter writer;
    for (const Line& line : lines) {
        qltest::QldFeature feature("", {qltest::openLine(line.points)});
        feature.featureClass = line.featureClass;
        feature.attributes3d = line.attributes3d;
        writer.add(feature);
    }
    return writer.load();
}

// 11 x 11 samples over +-0.005 degrees (cells of 111.3 m), rising 2 m per column eastward,
// with a 100 m ridge along the middle column.
void ridgeTerrain(Package3D& package) {
    std::vector<float> heights;
    for (int row = 0; row < 11; ++row) {
        for (int col = 0; col < 11; ++col) {
            heights.push_back(10.0f + 2.0f * col + (col == 5 ? 100.0f : 0.0f));
        }
    }
    ASSERT_TRUE(package.terrain.assign(11, 11, -0.005, -0.005, 0.005, 0.005, heights));
    package.terrain.bind(package.frame);
}

void flatTerrain(Package3D& package) {
    package.terrain.makeFlat(-0.005, -0.005, 0.005, 0.005, 3.0f);
    package.terrain.bind(package.frame);
}

struct Built {
    Scene3D scene;

    // The vertices a layer's triangles use; ribbons append theirs two per point, in order.
    std::vector<Vertex> layer(Layer l) const {
        const auto& range = scene.ranges[ql3d::layerIndex(l)];
        if (range.count == 0) return {};
        std::uint32_t lo = std::numeric_limits<std::uint32_t>::max();
        std::uint32_t hi = 0;
        for (std::uint32_t i = range.first; i < range.first + range.count; ++i) {
            lo = std::min(lo, scene.indices[i]);
            hi = std::max(hi, scene.indices[i]);
        }
        return {scene.vertices.begin() + lo, scene.vertices.begin() + hi + 1};
    }
};

std::unique_ptr<Built> buildRoads(const Package3D& package) {
    auto built = std::make_unique<Built>();
    SceneBuilder builder(built->scene, package);
    builder.buildRoadLayers();
    return built;
}

// A west-east line through the middle, 1/10 of the grid long.
std::vector<ql::Point> shortLine(double lat = 0.0) {
    return {{-0.0005, lat}, {0.0005, lat}};
}

TEST(RoadLayers, ClassesGoToTheirLayersWithWidthAndImportance) {
    Package3D package;
    flatTerrain(package);
    package.layers[0] = roadsOf({
        {"motorway", shortLine(0.000), ""},
        {"track", shortLine(0.001), ""},
        {"service", shortLine(0.002), ""},
        {"tram", shortLine(0.003), ""},
        {"rail", shortLine(-0.001), ""},
        {"platform", shortLine(-0.002), ""},
        {"raceway", shortLine(-0.003), ""},
        {"", shortLine(-0.004), ""},
        {"busway", shortLine(0.004), ""},
    });
    const auto built = buildRoads(package);
    const Scene3D& scene = built->scene;
    EXPECT_EQ(scene.streetCount, 3u);
    EXPECT_EQ(scene.pathCount, 1u);
    EXPECT_EQ(scene.railCount, 2u);
    EXPECT_EQ(scene.bridgeCount, 0u);
    EXPECT_EQ(scene.tunnelsSkipped, 0u);

    // Paths, streets, then rails, one stretch of the index array after another.
    const auto& paths = scene.ranges[ql3d::layerIndex(Layer::Paths)];
    const auto& streets = scene.ranges[ql3d::layerIndex(Layer::Streets)];
    const auto& rails = scene.ranges[ql3d::layerIndex(Layer::Rails)];
    EXPECT_EQ(paths.first, 0u);
    EXPECT_EQ(streets.first, paths.count);
    EXPECT_EQ(rails.first, paths.count + streets.count);
    EXPECT_EQ(rails.first + rails.count, scene.indices.size());

    // 111.3 m at 40 m spacing: 3 pieces, 4 points, 8 vertices, 18 indices per line.
    EXPECT_EQ(paths.count, 18u);
    EXPECT_EQ(streets.count, 3u * 18u);
    EXPECT_EQ(rails.count, 2u * 18u);
    EXPECT_EQ(scene.vertices.size(), 6u * 8u);

    struct Expect {
        Layer layer;
        std::size_t line;  // within the layer
        float halfWidth;
        float importance;
    };
    const Expect expects[] = {
        {Layer::Paths, 0, 1.6f, 0.05f},   {Layer::Streets, 0, 7.5f, 1.0f},
        {Layer::Streets, 1, 2.2f, 0.15f}, {Layer::Streets, 2, 2.0f, 0.1f},
        {Layer::Rails, 0, 0.9f, 0.0f},    {Layer::Rails, 1, 1.4f, 0.0f},
    };
    for (const Expect& e : expects) {
        const std::vector<Vertex> v = built->layer(e.layer);
        for (std::size_t i = 8 * e.line; i < 8 * e.line + 8; ++i) {
            ASSERT_LT(i, v.size());
            EXPECT_EQ(v[i].u, i % 2 == 0 ? -e.halfWidth : e.halfWidth) << int(e.layer);
            EXPECT_EQ(v[i].v, e.importance) << int(e.layer);
            EXPECT_EQ(v[i].pz, 3.0f);  // flat terrain: its height
        }
    }
}

TEST(RoadLayers, TunnelsFrom3DLayerAreSkippedAndCounted) {
    const std::vector<Line> lines = {
        {"primary", shortLine(0.000), "ql3d1;tunnel=1"},
        {"footway", shortLine(0.001), "ql3d1;tunnel=1;bridge=1"},
        {"rail", shortLine(0.002), "ql3d1;tunnel=0.4"},
        {"secondary", shortLine(0.003), "ql3d1;layer=-1"},
    };
    Package3D from3d;
    flatTerrain(from3d);
    from3d.roads3d = roadsOf(lines);
    from3d.layers[0] = roadsOf({{"motorway", shortLine(), ""}});  // not used beside roads3d
    const auto built3d = buildRoads(from3d);
    EXPECT_EQ(built3d->scene.tunnelsSkipped, 2u);
    EXPECT_EQ(built3d->scene.streetCount, 1u);
    EXPECT_EQ(built3d->scene.pathCount, 0u);
    EXPECT_EQ(built3d->scene.railCount, 1u);
    EXPECT_EQ(built3d->scene.bridgeCount, 0u);
    EXPECT_EQ(built3d->scene.vertices.size(), 2u * 8u);
    EXPECT_EQ(built3d->layer(Layer::Streets).front().u, -5.0f);  // the secondary, not the motorway
    EXPECT_EQ(built3d->scene.roadHeights.samples.size(), 2u * 4u);

    // The 2D roads layer carries no tunnels: every line is drawn.
    Package3D from2d;
    flatTerrain(from2d);
    from2d.layers[0] = roadsOf(lines);
    const auto built2d = buildRoads(from2d);
    EXPECT_EQ(built2d->scene.tunnelsSkipped, 0u);
    EXPECT_EQ(built2d->scene.bridgeCount, 0u);
    EXPECT_EQ(built2d->scene.vertices.size(), 4u * 8u);
}

TEST(RoadLayers, BridgeRampsBetweenItsEndsWhateverLiesBelow) {
    // Both lines cross the whole grid over the ridge: the street follows it, the bridge spans
    // from 10 m in the west to 30 m in the east.
    const std::vector<ql::Point> across = {{-0.005, 0.0}, {0.005, 0.0}};
    Package3D package;
    ridgeTerrain(package);
    package.roads3d = roadsOf({{"primary", across, "ql3d1;bridge=1"}, {"primary", across, ""}});
    const auto built = buildRoads(package);
    const Scene3D& scene = built->scene;
    EXPECT_EQ(scene.bridgeCount, 1u);
    EXPECT_EQ(scene.streetCount, 2u);

    const std::vector<Vertex> v = built->layer(Layer::Streets);
    ASSERT_EQ(v.size() % 4, 0u);
    const std::size_t n = v.size() / 4;  // points per line
    ASSERT_GT(n, 10u);
    const Vertex* bridge = v.data();
    const Vertex* street = v.data() + 2 * n;
    const double x0 = bridge[0].px;
    const double length = bridge[2 * n - 2].px - x0;
    EXPECT_NEAR(bridge[0].pz, 10.0, 1e-4);
    EXPECT_NEAR(bridge[2 * n - 2].pz, 30.0, 1e-4);
    double ridgeTop = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = bridge[2 * i].px - x0;
        EXPECT_NEAR(bridge[2 * i].pz, 10.0 + 20.0 * s / length, 1e-3) << i;
        EXPECT_EQ(bridge[2 * i + 1].pz, bridge[2 * i].pz);
        EXPECT_NEAR(street[2 * i].pz, package.terrain.heightOnMesh(street[2 * i].px, 0.0), 1e-3);
        ridgeTop = std::max(ridgeTop, static_cast<double>(street[2 * i].pz));
    }
    EXPECT_GT(ridgeTop, 100.0);  // the ground below the bridge was far from its deck

    // The height index holds the deck over the ridge; bridge and street score alike there,
    // and the line drawn first wins the tie.
    double z = 0.0;
    ASSERT_TRUE(scene.roadHeights.query(0.0, 0.0, 1.0, 0.0, 3.0, z));
    EXPECT_NEAR(z, 20.0, 1e-3);
}

TEST(RoadLayers, DensifiedToTheTerrainCell) {
    Package3D package;
    ridgeTerrain(package);
    const std::vector<ql::Point> diagonal = {{-0.004, -0.004}, {0.0037, 0.0011}, {0.0041, 0.004}};
    package.roads3d = roadsOf({{"residential", diagonal, ""}});
    const auto built = buildRoads(package);
    const std::vector<Vertex> v = built->layer(Layer::Streets);
    const double spacing = 0.9 * package.terrain.cellX;
    ASSERT_NEAR(package.terrain.cellX, 0.001 * kMetresPerDegree, 1e-6);

    std::vector<ql3d::P2> local;
    for (const ql::Point& p : diagonal) {
        local.push_back({p.lon * kMetresPerDegree, p.lat * kMetresPerDegree});
    }
    EXPECT_EQ(v.size(), 2 * ql3d::densifiedPointCount(local, spacing));
    for (std::size_t i = 2; i < v.size(); i += 2) {
        const double gap = std::hypot(v[i].px - v[i - 2].px, v[i].py - v[i - 2].py);
        EXPECT_LE(gap, spacing + 1e-3) << i;
        // On the ridge the points rise so that the pieces between them clear it.
        EXPECT_GE(v[i].pz, package.terrain.heightOnMesh(v[i].px, v[i].py) - 1e-3);
    }
}

TEST(RoadLayers, HeightSamplesOfEveryPointWithUnitDirections) {
    Package3D package;
    flatTerrain(package);
    // Bent line: the last segment is long, and its sample once carried the raw vector.
    package.layers[0] = roadsOf({{"footway", {{0.0, 0.0}, {0.0001, 0.0}, {0.0001, 0.003}}, ""}});
    const auto built = buildRoads(package);
    const auto& samples = built->scene.roadHeights.samples;
    ASSERT_EQ(samples.size(), built->scene.vertices.size() / 2);
    for (const auto& s : samples) {
        EXPECT_NEAR(std::hypot(s.dirX, s.dirY), 1.0, 1e-6);
        EXPECT_EQ(s.z, 3.0f);
    }
    EXPECT_NEAR(samples.back().dirX, 0.0, 1e-6);
    EXPECT_NEAR(samples.back().dirY, 1.0, 1e-6);
    EXPECT_NEAR(samples.back().y, 0.003 * kMetresPerDegree, 0.2);
}

TEST(RoadLayers, TinyTerrainCellIsRefusedBeforeAllocating) {
    // A terrain cell of a micrometre would cut a 111 m street into a hundred million points.
    auto package = std::make_shared<Package3D>();
    ASSERT_TRUE(package->terrain.assign(2, 2, 0.0, 0.0, 1e-11, 1e-11, {0.0f, 1.0f, 2.0f, 3.0f}));
    package->terrain.bind(package->frame);
    package->layers[0] = roadsOf({{"residential", shortLine(), ""}});
    package->loaded = true;

    {
        Scene3D scene;
        SceneBuilder builder(scene, *package);
        try {
            builder.buildRoadLayers();
            ADD_FAILURE() << "no refusal";
        } catch (const SceneBuilder::TooLarge& tooLarge) {
            EXPECT_GT(tooLarge.indexCounts[ql3d::layerIndex(Layer::Streets)],
                      SceneBuilder::kMaxIndices);
        }
        EXPECT_TRUE(scene.vertices.empty());
        EXPECT_TRUE(scene.roadHeights.samples.empty());
    }

    std::string err;
    EXPECT_EQ(Scene3D::build(package, &err), nullptr);
    EXPECT_EQ(err.rfind("Szene zu gross (mehr als 20 Mio. Dreiecke; Mio. je Ebene: ", 0), 0u)
        << err;
}

}  // namespace
