#include "ql3d/symbols/symbol_meshes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <set>
#include <vector>

namespace {

using ql3d::SymbolMeshes;

// Index counts of the primitives.
constexpr std::uint32_t face(std::uint32_t points) {
    return 3 * (points - 2);
}
constexpr std::uint32_t box() {
    return 36;
}
constexpr std::uint32_t prism(std::uint32_t points) {
    return 12 * points - 12;
}
constexpr std::uint32_t cylinder(std::uint32_t segments) {
    return 12 * segments - 12;
}
constexpr std::uint32_t sphere() {
    return 972;
}

TEST(SymbolMeshesTest, RangesFollowEachOtherWithoutGaps) {
    const SymbolMeshes& m = ql3d::symbolMeshes();
    EXPECT_EQ(m.ranges[0].first, 0u);
    for (size_t i = 0; i < m.ranges.size(); ++i) {
        EXPECT_GT(m.ranges[i].count, 0u) << i;
        EXPECT_EQ(m.ranges[i].count % 3, 0u) << i;
        if (i + 1 < m.ranges.size()) {
            EXPECT_EQ(m.ranges[i + 1].first, m.ranges[i].first + m.ranges[i].count) << i;
        }
    }
    EXPECT_EQ(m.ranges.back().first + m.ranges.back().count, m.indices.size());
}

TEST(SymbolMeshesTest, EachModelIsMadeOfItsPrimitives) {
    const SymbolMeshes& m = ql3d::symbolMeshes();
    const std::uint32_t puck = cylinder(28) + sphere();
    const std::uint32_t arrow = 4 * prism(3);
    const std::uint32_t car = 6 * box() + prism(4) + 4 * cylinder(14);
    // Body: two caps and six rings of eight quads; per side a stripe of six quads, six windows
    // and two doors of frame, leaf, window and split; windscreen, its line, rear window;
    // underframe.
    const std::uint32_t train = 2 * face(8) + 6 * 8 * face(4) +
                                2 * (6 * face(4) + 6 * face(8) + 2 * (3 * face(8) + face(4))) +
                                3 * face(4) + box();
    const std::uint32_t plane =
        prism(8) + 16 * face(3) + prism(4) + 2 * (prism(4) + prism(4) + cylinder(12)) + prism(4);
    const std::uint32_t pin = 12 * 3 + sphere();
    const std::vector<std::uint32_t> expected{puck, arrow, car, train, plane, pin};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(m.ranges[i].count, expected[i]) << i;
    // Vertices: cylinders 4n, spheres 190, boxes 24, prisms 6n, faces n, the pin's cone 14.
    const size_t vertices =
        (4 * 28 + 190) + 4 * 18 + (6 * 24 + 24 + 4 * 56) +
        (2 * 8 + 6 * 8 * 4 + 2 * (6 * 4 + 6 * 8 + 2 * (3 * 8 + 4)) + 3 * 4 + 24) +
        (48 + 16 * 3 + 24 + 2 * (24 + 24 + 48) + 24) + (14 + 190);
    EXPECT_EQ(m.vertices.size(), vertices);
}

TEST(SymbolMeshesTest, VerticesAreUsableByTheMarkerShader) {
    const SymbolMeshes& m = ql3d::symbolMeshes();
    for (const std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
    std::set<float> colours;
    for (const ql3d::Vertex& v : m.vertices) {
        EXPECT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0f, 1e-5f);
        EXPECT_EQ(v.u, 0.0f);
        EXPECT_EQ(v.v, std::floor(v.v));
        EXPECT_GE(v.v, 0.0f);
        EXPECT_LE(v.v, 7.0f);
        colours.insert(v.v);
        // About two to five units long, standing on or just below the ground plane.
        EXPECT_LT(std::fabs(v.px), 2.0f);
        EXPECT_LT(std::fabs(v.py), 3.0f);
        EXPECT_GE(v.pz, -0.4f);
        EXPECT_LE(v.pz, 2.8f);
    }
    EXPECT_EQ(colours.size(), 8u);
}

// The normal of every triangle of a model points away from a point inside the part it belongs
// to: the puck around its axis, the train around its body except for the underframe box below.
TEST(SymbolMeshesTest, NormalsPointOutward) {
    const SymbolMeshes& m = ql3d::symbolMeshes();
    struct Centre {
        float x, y, z;
    };
    const auto puck = [](const ql3d::Vertex&) { return Centre{0.0f, 0.0f, 0.16f}; };
    const auto train = [](const ql3d::Vertex& v) {
        const bool underframe = v.v == static_cast<float>(ql3d::kSymbolGrey) && v.pz <= 0.2651f;
        return underframe ? Centre{0.0f, -0.25f, 0.1975f} : Centre{0.0f, 0.0f, 0.64f};
    };
    const auto countInward = [&m](size_t model, const auto& centreOf) {
        const auto& r = m.ranges[model];
        size_t inward = 0;
        for (std::uint32_t k = r.first; k < r.first + r.count; ++k) {
            const ql3d::Vertex& v = m.vertices[m.indices[k]];
            const Centre c = centreOf(v);
            if (v.nx * (v.px - c.x) + v.ny * (v.py - c.y) + v.nz * (v.pz - c.z) < 0.0f) ++inward;
        }
        return inward;
    };
    EXPECT_EQ(countInward(ql3d::kSymbolGpsPuck, puck), 0u);
    EXPECT_EQ(countInward(ql3d::kSymbolTrain, train), 0u);
}

TEST(SymbolMeshesTest, BuiltOnceForAllThreads) {
    auto other = std::async(std::launch::async, [] { return &ql3d::symbolMeshes(); });
    EXPECT_EQ(other.get(), &ql3d::symbolMeshes());
}

// Each model's extent in model units, from its parts' dimensions: the puck's base of radius 1
// under a dome 0.38 high; the arrow's white outline at 1.22 times the arrowhead; the car's wheels
// standing out 0.06 beside the body, its lights at ±1.33 and its roof at 1.07; the train from
// its rear window (y −2.305) to the nose (2.56), the door split lines at x ±0.515, underframe to
// roof; the plane from wing tip to wing tip (±1.6), fin (−1.85, 0.86) to nose tip (1.5), engines
// down to −0.33; the pin from its tip to its head of radius 0.62 around z 2.15. Rings of the
// wheels and the pin head have no point exactly at their bottom or side.
TEST(SymbolMeshesTest, ModelsHaveTheirDesignedSize) {
    const SymbolMeshes& m = ql3d::symbolMeshes();
    const double pi = 3.14159265358979323846;
    const double wheelBottom = 0.25 - 0.25 * std::sin(2.0 * pi * 4.0 / 14.0);
    // The head's rings lie at ±10° (none at 0°), its points 20° apart from the x axis.
    const double pinSide = 0.62 * std::cos(10.0 * pi / 180.0);
    const double pinDepth = pinSide * std::sin(80.0 * pi / 180.0);
    struct Extent {
        double x0, x1, y0, y1, z0, z1;
    };
    const Extent expected[6] = {
        {-1.0, 1.0, -1.0, 1.0, 0.0, 0.70},
        {-0.98 * 1.22, 0.98 * 1.22, -0.95 * 1.22, 1.35 * 1.22, 0.0, 0.4},
        {-0.66, 0.66, -1.33, 1.33, wheelBottom, 1.07},
        {-0.515, 0.515, -2.305, 2.56, 0.13, 1.07},
        {-1.6, 1.6, -1.85, 1.5, -0.33, 0.86},
        {-pinSide, pinSide, -pinDepth, pinDepth, 0.0, 2.77},
    };
    for (size_t model = 0; model < 6; ++model) {
        Extent e{1e9, -1e9, 1e9, -1e9, 1e9, -1e9};
        const auto& r = m.ranges[model];
        for (std::uint32_t k = r.first; k < r.first + r.count; ++k) {
            const ql3d::Vertex& v = m.vertices[m.indices[k]];
            e = {std::min<double>(e.x0, v.px), std::max<double>(e.x1, v.px),
                 std::min<double>(e.y0, v.py), std::max<double>(e.y1, v.py),
                 std::min<double>(e.z0, v.pz), std::max<double>(e.z1, v.pz)};
        }
        const Extent& x = expected[model];
        EXPECT_NEAR(e.x0, x.x0, 1e-5) << model;
        EXPECT_NEAR(e.x1, x.x1, 1e-5) << model;
        EXPECT_NEAR(e.y0, x.y0, 1e-5) << model;
        EXPECT_NEAR(e.y1, x.y1, 1e-5) << model;
        EXPECT_NEAR(e.z0, x.z0, 1e-5) << model;
        EXPECT_NEAR(e.z1, x.z1, 1e-5) << model;
    }
}

}  // namespace
