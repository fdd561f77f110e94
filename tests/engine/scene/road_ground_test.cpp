#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ql3d/scene3d.hpp"
#include "ql3d/scene_layer.hpp"
#include "scene_fixture.hpp"

// Road ribbons held against the terrain mesh as the shaders place both: every vertex at
// (x, y, z * exaggeration), the ribbon's moved sideways by its offset times its half width
// (road width factor 1) and raised by its layer's lift.
namespace {

using ql3d::Layer;
using scenetest::TestPackage;

using Height = std::function<float(double, double)>;

// 21 x 21 samples over 400 x 400 m: cells of 20 m, sample (c, r) at (-200 + 20c, -200 + 20r).
constexpr int kSamples = 21;
constexpr double kHalf = 200.0;
constexpr double kCell = 20.0;
// The lowest lift of the street layers (their casing), metres.
constexpr double kStreetLift = 0.40;

// The mesh over the samples of h, each cell split along its south-west to north-east diagonal.
double meshHeight(const Height& h, double x, double y) {
    const double gx = std::clamp((x + kHalf) / kCell, 0.0, kSamples - 1.0);
    const double gy = std::clamp((y + kHalf) / kCell, 0.0, kSamples - 1.0);
    const int i = std::min(kSamples - 2, static_cast<int>(gx));
    const int j = std::min(kSamples - 2, static_cast<int>(gy));
    const double fx = gx - i;
    const double fy = gy - j;
    auto at = [&](int c, int r) {
        return static_cast<double>(h(-kHalf + kCell * c, -kHalf + kCell * r));
    };
    if (fx >= fy) {
        return at(i, j) + fx * (at(i + 1, j) - at(i, j)) + fy * (at(i + 1, j + 1) - at(i + 1, j));
    }
    return at(i, j) + fy * (at(i, j + 1) - at(i, j)) + fx * (at(i + 1, j + 1) - at(i, j + 1));
}

struct Placed {
    double x, y, z;
};

Placed place(const ql3d::Vertex& v, double exaggeration, double lift) {
    const double side = v.u < 0 ? -1.0 : 1.0;
    return {v.px + v.nx * side * std::abs(v.u), v.py + v.ny * side * std::abs(v.u),
            v.pz * exaggeration + lift};
}

std::shared_ptr<const ql3d::Scene3D> streetOn(const Height& h, const std::string& cls,
                                              const std::vector<ql3d::P2>& line) {
    TestPackage p(kHalf, kHalf);
    p.terrain(kSamples, kSamples, h);
    qltest::QldFeature f("", {qltest::openLine(scenetest::points(line))});
    f.featureClass = cls;
    p.roads() = scenetest::dataset({f});
    return p.build();
}

// The deepest the street ribbon goes under the mesh (positive: under), sampled over each of its
// triangles: corners, edges and inside, 13 x 13 steps of barycentric weight.
double deepestUnder(const ql3d::Scene3D& s, const Height& h, double exaggeration) {
    const ql3d::LayerRange range = s.ranges[ql3d::layerIndex(Layer::Streets)];
    double deepest = -1e300;
    constexpr int kSteps = 12;
    for (std::uint32_t k = range.first; k < range.first + range.count; k += 3) {
        const Placed a = place(scenetest::vertexOf(s, k), exaggeration, kStreetLift);
        const Placed b = place(scenetest::vertexOf(s, k + 1), exaggeration, kStreetLift);
        const Placed c = place(scenetest::vertexOf(s, k + 2), exaggeration, kStreetLift);
        for (int i = 0; i <= kSteps; ++i) {
            for (int j = 0; i + j <= kSteps; ++j) {
                const double wa = static_cast<double>(i) / kSteps;
                const double wb = static_cast<double>(j) / kSteps;
                const double wc = 1.0 - wa - wb;
                const double x = wa * a.x + wb * b.x + wc * c.x;
                const double y = wa * a.y + wb * b.y + wc * c.y;
                const double z = wa * a.z + wb * b.z + wc * c.z;
                deepest = std::max(deepest, meshHeight(h, x, y) * exaggeration - z);
            }
        }
    }
    return deepest;
}

TEST(RoadGround, RibbonStaysOnTheTerrainAcrossAndAlong) {
    struct Case {
        const char* name;
        Height height;
        const char* cls;
        std::vector<ql3d::P2> line;
    };
    const Case cases[] = {
        // 20 % across a motorway running east: its uphill edge is 7.5 m north of the middle.
        {"side slope", [](double, double y) { return static_cast<float>(50 + 0.2 * y); },
         "motorway", {{-190, 0}, {185, 3}}},
        // A crest along the column at x = 0 that falls between two ribbon points.
        {"crest", [](double x, double) { return static_cast<float>(40 - 0.3 * std::abs(x)); },
         "primary", {{-190, 10}, {185, 10}}},
        // An oblique valley: near its bottom one edge stands on the valley side.
        {"dip", [](double x, double y) {
             return static_cast<float>(20 + 0.4 * std::abs(x - 0.8 * y));
         }, "secondary", {{-190, -20}, {185, 30}}},
        // A bent street over a bumpy slope.
        {"bent", [](double x, double y) {
             return static_cast<float>(30 + 0.15 * y + 6 * std::sin(x / 23) * std::cos(y / 31));
         }, "residential", {{-180, -150}, {-20, -40}, {40, 120}, {170, 60}}},
    };
    for (const Case& c : cases) {
        const auto scene = streetOn(c.height, c.cls, c.line);
        ASSERT_GT(scene->ranges[ql3d::layerIndex(Layer::Streets)].count, 0u) << c.name;
        for (const double exaggeration : {1.0, 3.0}) {
            EXPECT_LE(deepestUnder(*scene, c.height, exaggeration), 1e-3)
                << c.name << " at exaggeration " << exaggeration;
        }
    }
}

// Ground that only rises along the street, and level ground, give the ribbon the mesh height
// at its points, as before; the routes' height index holds the same heights.
TEST(RoadGround, SlopeAlongTheStreetKeepsTheMeshHeight) {
    const Height heights[] = {
        [](double x, double) { return static_cast<float>(5 + 0.1 * x); },
        // Level under the street, a step far north keeps the terrain from counting as flat.
        [](double, double y) { return static_cast<float>(y > 150 ? 11 : 8); },
    };
    for (const Height& h : heights) {
        TestPackage p(kHalf, kHalf);
        p.terrain(kSamples, kSamples, h);
        qltest::QldFeature f("", {qltest::openLine(scenetest::points({{-190, 0}, {185, 0}}))});
        f.featureClass = "motorway";
        p.roads() = scenetest::dataset({f});
        const auto scene = p.build();
        const ql3d::LayerRange range = scene->ranges[ql3d::layerIndex(Layer::Streets)];
        ASSERT_GT(range.count, 0u);
        for (std::uint32_t k = range.first; k < range.first + range.count; ++k) {
            const ql3d::Vertex& v = scenetest::vertexOf(*scene, k);
            EXPECT_NEAR(v.pz, meshHeight(h, v.px, v.py), 1e-4) << v.px;
            double z = 0.0;
            ASSERT_TRUE(scene->roadHeights.query(v.px, v.py, 1.0, 0.0, 3.0, z));
            EXPECT_EQ(z, v.pz);
        }
    }
}

// The height index that routes are laid on follows the raised ribbon.
TEST(RoadGround, RoutesFindTheRaisedRibbon) {
    const Height h = [](double, double y) { return static_cast<float>(50 + 0.2 * y); };
    const auto scene = streetOn(h, "motorway", {{-190, 0}, {185, 0}});
    const ql3d::LayerRange range = scene->ranges[ql3d::layerIndex(Layer::Streets)];
    ASSERT_GT(range.count, 0u);
    for (std::uint32_t k = range.first; k < range.first + range.count; ++k) {
        const ql3d::Vertex& v = scenetest::vertexOf(*scene, k);
        // The uphill edge 7.5 m north: 50 + 0.2 * 7.5.
        EXPECT_NEAR(v.pz, 51.5, 1e-4);
        double z = 0.0;
        ASSERT_TRUE(scene->roadHeights.query(v.px, v.py, 1.0, 0.0, 3.0, z));
        EXPECT_EQ(z, v.pz);
    }
}

// A bridge on a side slope: its ends clear the ground across their width, a straight ramp
// between them.
TEST(RoadGround, BridgeEndsClearTheSlopeAndRampBetween) {
    TestPackage p(kHalf, kHalf);
    const Height h = [](double x, double y) { return static_cast<float>(50 + 0.2 * y + 0.1 * x); };
    p.terrain(kSamples, kSamples, h);
    qltest::QldFeature f("", {qltest::openLine(scenetest::points({{-150, 0}, {150, 0}}))});
    f.featureClass = "primary";
    f.attributes3d = "ql3d1;bridge=1";
    p.roads() = scenetest::dataset({});
    p.get().roads3d = scenetest::dataset({f});
    const auto scene = p.build();
    ASSERT_EQ(scene->bridgeCount, 1u);
    const ql3d::LayerRange range = scene->ranges[ql3d::layerIndex(Layer::Streets)];
    ASSERT_GT(range.count, 0u);
    // Primary: 6 m each side; the north edge is 1.2 m above the middle.
    const double z0 = 50 - 15 + 1.2;
    const double z1 = 50 + 15 + 1.2;
    for (std::uint32_t k = range.first; k < range.first + range.count; ++k) {
        const ql3d::Vertex& v = scenetest::vertexOf(*scene, k);
        EXPECT_NEAR(v.pz, z0 + (z1 - z0) * (v.px + 150) / 300, 1e-3) << v.px;
    }
}

}  // namespace
