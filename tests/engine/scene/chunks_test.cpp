/*
 * Checks Scene3D::buildChunks, which reorders each layer's index range into chunks keyed by the
 * grid cell of each triangle's centroid. chunkEdge and cellOf recompute the cell size and the cell
 * keys independently of the engine. The main test records each triangle's build position before
 * chunking, then checks several things afterwards: the triangles are the same, the chunks tile the
 * range in cell order, build order holds inside each chunk, and the bounds and tops are right.
 * Further cases pin the cell edge for several package sizes and the one-cell and empty-layer
 * results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "ql3d/scene_builder.hpp"
#include "scene_fixture.hpp"
#include "qltest/splitmix64.hpp"

namespace {

using ql3d::Layer;
using ql3d::layerIndex;
using scenetest::TestPackage;

using Triangle = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

double chunkEdge(const ql3d::Package3D& p) {
    // A 24th of the larger full extent, never below 400 m: half 5000 gives 10000 / 24 = 416.7, and
    // half 1000 gives 83.3, so 400.
    return std::max(2 * std::max(p.halfX, p.halfY) / 24, 400.0);
}

// The triangle starts at index slot k; its centroid is averaged in double from float positions.
std::pair<long long, long long> cellOf(const ql3d::Scene3D& s, std::size_t k, double edge) {
    const ql3d::Vertex& a = scenetest::vertexOf(s, k);
    const ql3d::Vertex& b = scenetest::vertexOf(s, k + 1);
    const ql3d::Vertex& c = scenetest::vertexOf(s, k + 2);
    const double cx = (static_cast<double>(a.px) + b.px + c.px) / 3;
    const double cy = (static_cast<double>(a.py) + b.py + c.py) / 3;
    // The result is (row, column), so pair comparison orders chunks south to north first, then
    // west to east.
    return {static_cast<long long>(std::floor(cy / edge)),
            static_cast<long long>(std::floor(cx / edge))};
}

// A scene with terrain, parks over several chunk cells and buildings, built without chunks.
struct Unchunked {
    // Half-extents 3000 x 2500 with a 31 x 26 height grid; seed 7 makes the 40 parks and 40 houses
    // repeatable.
    Unchunked() : package(3000, 2500) {
        package.terrain(31, 26, [](double x, double y) {
            return static_cast<float>(20 * std::sin(x / 300) + 10 * std::cos(y / 250));
        });
        qltest::SplitMix64 rng(7);
        std::vector<qltest::QldFeature> parks, houses;
        for (int n = 0; n < 40; ++n) {
            const double x = rng.uniform(-2900, 2700), y = rng.uniform(-2400, 2200);
            parks.push_back(scenetest::area(
                "park", {qltest::outerRing(scenetest::box(x, y, x + rng.uniform(20, 200),
                                                          y + rng.uniform(20, 200)))}));
            const double hx = rng.uniform(-2900, 2800), hy = rng.uniform(-2400, 2300);
            houses.push_back(scenetest::area(
                "house", {qltest::outerRing(scenetest::box(hx, hy, hx + 12, hy + 9))}));
        }
        package.parks() = scenetest::dataset(parks);
        package.buildings() = scenetest::dataset(houses);
        // The scene holds a shared copy of the package because buildChunks and chunkEdge later
        // read its extents through scene.package.
        scene.package = package.share();
        ql3d::SceneBuilder builder(scene, *scene.package);
        builder.run();
    }
    TestPackage package;
    ql3d::Scene3D scene;
};

// Chunks tile each layer's range in order; their cells rise strictly from south to north and
// west to east; within a chunk the triangles keep their build order; bounds and tops hold.
TEST(SceneChunks, TileEachLayerInKeyOrderAndKeepBuildOrder) {
    Unchunked u;
    ql3d::Scene3D& s = u.scene;
    // Maps each triangle's three indices to its index slot before chunking, so the order inside a
    // chunk can be checked against build order.
    std::map<Triangle, std::size_t> builtAt;
    for (std::size_t k = 0; k < s.indices.size(); k += 3) {
        builtAt[{s.indices[k], s.indices[k + 1], s.indices[k + 2]}] = k;
    }
    const auto before = s.indices;
    s.buildChunks();
    const double edge = chunkEdge(*s.package);

    std::vector<std::uint32_t> sortedBefore = before, sortedAfter = s.indices;
    for (std::size_t l = 0; l < ql3d::kLayerCount; ++l) {
        const ql3d::LayerRange range = s.ranges[l];
        const auto& chunks = s.chunks[l];
        // A range with fewer than three indices holds no whole triangle and must produce no
        // chunks.
        if (range.count < 3) {
            EXPECT_TRUE(chunks.empty());
            continue;
        }
        SCOPED_TRACE(ql3d::layerName(static_cast<Layer>(l)));
        // The layer holds the same triangles as before.
        std::vector<Triangle> was, is;
        for (std::uint32_t k = range.first; k < range.first + range.count; k += 3) {
            was.emplace_back(before[k], before[k + 1], before[k + 2]);
            is.emplace_back(s.indices[k], s.indices[k + 1], s.indices[k + 2]);
        }
        // Sorting compares the triangle sets, because chunking is allowed to reorder them.
        std::sort(was.begin(), was.end());
        std::sort(is.begin(), is.end());
        EXPECT_EQ(was, is);

        std::uint32_t next = range.first;
        // Starts below any real row so that the first chunk's cell passes EXPECT_LT.
        std::pair<long long, long long> lastCell{-1LL << 40, 0};
        for (const ql3d::Chunk& chunk : chunks) {
            // Each chunk must begin where the previous one ended, so together the chunks tile the
            // range with no gaps.
            EXPECT_EQ(chunk.firstIndex, next);
            ASSERT_GT(chunk.indexCount, 0u);
            next += chunk.indexCount;
            const auto cell = cellOf(s, chunk.firstIndex, edge);
            EXPECT_LT(lastCell, cell);
            lastCell = cell;
            std::size_t lastBuilt = 0;
            float top = 0;
            for (std::uint32_t k = chunk.firstIndex; k < chunk.firstIndex + chunk.indexCount;
                 k += 3) {
                EXPECT_EQ(cellOf(s, k, edge), cell);
                const std::size_t at =
                    builtAt.at({s.indices[k], s.indices[k + 1], s.indices[k + 2]});
                if (k > chunk.firstIndex) {
                    // Triangles later in a chunk must have been built later, so chunking keeps a
                    // stable order within each cell.
                    EXPECT_GT(at, lastBuilt);
                }
                lastBuilt = at;
                for (std::uint32_t q = k; q < k + 3; ++q) {
                    const ql3d::Vertex& v = scenetest::vertexOf(s, q);
                    EXPECT_TRUE(v.px >= chunk.minX && v.px <= chunk.maxX);
                    EXPECT_TRUE(v.py >= chunk.minY && v.py <= chunk.maxY);
                    EXPECT_TRUE(v.pz >= chunk.minZ && v.pz <= chunk.maxZ);
                    top = std::max(top, v.u);
                }
            }
            // Only Buildings and Trees carry a top: the largest u of their vertices. Every other
            // layer must report 0.
            const bool withTop = l == layerIndex(Layer::Buildings) || l == layerIndex(Layer::Trees);
            EXPECT_EQ(chunk.top, withTop ? top : 0.0f);
        }
        EXPECT_EQ(next, range.first + range.count);
    }
    // The thresholds only confirm that real splitting happened on the large layers.
    EXPECT_GT(s.chunks[layerIndex(Layer::Terrain)].size(), 100u);
    EXPECT_GT(s.chunks[layerIndex(Layer::Buildings)].size(), 10u);
    // The plate's two triangles have their centroids in opposite quadrants.
    EXPECT_EQ(s.chunks[layerIndex(Layer::Base)].size(), 2u);
}

// Two tiny parks just either side of where the chunk edge should fall, and one near the origin.
struct EdgeCase {
    // half is the package half-extent; edge is the chunk edge the engine is expected to use.
    double half;
    double edge;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << 2 * c.half << " m wide";
}

class SceneChunkEdge : public testing::TestWithParam<EdgeCase> {};

TEST_P(SceneChunkEdge, FollowsThePackageSize) {
    const EdgeCase c = GetParam();
    TestPackage p(c.half, c.half);
    // A 0.6 m square park centred on x, just north of the origin row.
    auto square = [](double x) {
        return scenetest::area("park",
                               {qltest::outerRing(scenetest::box(x - 0.3, 10, x + 0.3, 10.6))});
    };
    // Parks at 1 and edge - 1 share the first cell; the one at edge + 1 lies just across into the
    // next.
    p.parks() = scenetest::dataset({square(1.0), square(c.edge - 1.0), square(c.edge + 1.0)});
    auto scene = p.build();
    const auto& chunks = scene->chunks[layerIndex(Layer::Green)];
    ASSERT_EQ(chunks.size(), 2u);
    // Two parks of two triangles each: 2 * 2 * 3 = 12 indices.
    EXPECT_EQ(chunks[0].indexCount, 12u);
    // Positions are stored to the tenth of a metre.
    EXPECT_NEAR(chunks[1].minX, c.edge + 0.7, 0.06);
}

// The last two cases hit the 400 m floor and an exact 12000 / 24 = 500.
INSTANTIATE_TEST_SUITE_P(Sizes, SceneChunkEdge,
                         testing::Values(EdgeCase{5000, 10000.0 / 24},
                                         EdgeCase{20000, 40000.0 / 24}, EdgeCase{1000, 400.0},
                                         EdgeCase{6000, 500.0}));

// For half 1000 the edge is 400 m; both parks lie inside 10..390, so they fall in cell (0, 0).
TEST(SceneChunks, OneCellGivesOneChunkAndEmptyLayersNone) {
    TestPackage p(1000, 1000);
    p.parks() = scenetest::dataset(
        {scenetest::area("park", {qltest::outerRing(scenetest::box(10, 10, 390, 390))}),
         scenetest::area("park", {qltest::outerRing(scenetest::box(20, 20, 50, 60))})});
    auto scene = p.build();
    EXPECT_EQ(scene->chunks[layerIndex(Layer::Green)].size(), 1u);
    EXPECT_TRUE(scene->chunks[layerIndex(Layer::Water)].empty());
    EXPECT_TRUE(scene->chunks[layerIndex(Layer::Paths)].empty());
}

}  // namespace
