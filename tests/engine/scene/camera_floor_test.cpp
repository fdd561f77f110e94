/*
 * Checks the ground-clearance query Scene3D::cameraFloor against bruteForce, a plain scan of every
 * roof cell. It also covers the inputs that must give negative infinity, and it checks how
 * SceneBuilder sizes the roof grid and clamps marks to it. Scenes come from a TestPackage, whose
 * two constructor arguments are half-extents: 600 x 500 gives a 1200 x 1000 m area. They are
 * either built whole with build() or have only the roof grid made through a SceneBuilder. The
 * reference gives each finite cell a score and keeps the highest: scaled ground, plus scaled roof
 * height, plus 15, minus 0.6 per metre from the query point to the cell's square.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ql3d/scene_builder.hpp"
#include "scene_fixture.hpp"
#include "qltest/splitmix64.hpp"

namespace {

using scenetest::TestPackage;

// Returned when no cell qualifies; EXPECT_EQ works on it because negative infinity compares equal
// to itself.
constexpr double kNone = -std::numeric_limits<double>::infinity();

// Every roof cell tried, none skipped by the search window.
double bruteForce(const ql3d::Scene3D& s, double x, double y, double terrainScale,
                  double heightScale) {
    // A zero or negative height scale yields kNone before any cell is looked at, whatever the grid
    // holds.
    if (heightScale <= 0) return kNone;
    double best = kNone;
    for (int r = 0; r < s.roofRows; ++r) {
        for (int c = 0; c < s.roofCols; ++c) {
            // The roof arrays are row-major, roofRows x roofCols; a non-finite ground value marks
            // a cell that no roof touched.
            const float ground = s.roofGround[static_cast<std::size_t>(r) * s.roofCols + c];
            if (!std::isfinite(ground)) continue;
            const double x0 = s.roofOriginX + c * s.roofCell, y0 = s.roofOriginY + r * s.roofCell;
            // Distance from x to the interval [x0, x0 + roofCell], zero inside it: cell 10, x0 =
            // 0, x = 13 gives max(-13, 0, 3) = 3.
            const double dx = std::max({x0 - x, 0.0, x - x0 - s.roofCell});
            const double dy = std::max({y0 - y, 0.0, y - y0 - s.roofCell});
            const double d = std::hypot(dx, dy);
            // Cells more than 150 m away are ignored, so a cell still counted loses at most 0.6 *
            // 150 = 90 m.
            if (d > 150) continue;
            // Example: ground 100, terrainScale 2, height 10, heightScale 1, d 5 gives 200 + 10 +
            // 15 - 3 = 222.
            best = std::max(
                best, ground * terrainScale +
                          s.roofHeight[static_cast<std::size_t>(r) * s.roofCols + c] * heightScale +
                          15 - 0.6 * d);
        }
    }
    return best;
}

TEST(SceneCameraFloor, MatchesBruteForce) {
    TestPackage p(600, 500);
    p.terrain(13, 11,
              [](double x, double y) { return static_cast<float>(100 + x * 0.05 - y * 0.03); });
    qltest::SplitMix64 rng(3);
    std::vector<qltest::QldFeature> houses;
    for (int n = 0; n < 60; ++n) {
        const double x = rng.uniform(-600, 570), y = rng.uniform(-500, 470);
        qltest::QldFeature f =
            scenetest::area("house", {qltest::outerRing(scenetest::box(x, y, x + rng.uniform(5, 30),
                                                                       y + rng.uniform(5, 30)))});
        f.attribute = "ql-height-m:" + std::to_string(static_cast<int>(rng.uniform(3, 80)));
        houses.push_back(f);
    }
    p.buildings() = scenetest::dataset(houses);
    auto scene = p.build();
    // 10 m cells over 1200 x 1000 m give 120 columns and 100 rows.
    EXPECT_EQ(scene->roofCols, 120);
    EXPECT_EQ(scene->roofRows, 100);
    int hits = 0;
    for (int n = 0; n < 2000; ++n) {
        // Query points reach 300 m past the package on each side, so cells clamped to the edge and
        // empty far-off regions are both exercised.
        const double x = rng.uniform(-900, 900), y = rng.uniform(-800, 800);
        const double ts = rng.uniform(0.5, 3), hs = rng.uniform(0, 2);
        const double want = bruteForce(*scene, x, y, ts, hs);
        const double got = scene->cameraFloor(x, y, ts, hs);
        if (std::isinf(want)) {
            EXPECT_EQ(got, want);
        } else {
            EXPECT_NEAR(got, want, 1e-9) << x << ", " << y;
        }
        hits += std::isfinite(want);
    }
    // At least a quarter of the queries must hit a roof, so the test cannot pass on infinities
    // alone.
    EXPECT_GT(hits, 500);
}

// One 20 x 20 house without a height attribute on a flat package; the expectations below imply
// ground 0 and roof height 9.
TEST(SceneCameraFloor, NothingNearOrNothingRaised) {
    TestPackage p(2000, 2000);
    p.buildings() = scenetest::dataset(
        {scenetest::area("house", {qltest::outerRing(scenetest::box(0, 0, 20, 20))})});
    auto scene = p.build();
    // (500, 500) is more than 150 m from the house, so no cell is in reach.
    EXPECT_EQ(scene->cameraFloor(500, 500, 1, 1), kNone);
    EXPECT_EQ(scene->cameraFloor(10, 10, 1, 0), kNone);
    EXPECT_EQ(scene->cameraFloor(10, 10, 1, -1), kNone);
    EXPECT_EQ(scene->cameraFloor(1e300, -1e300, 1, 1), kNone);
    EXPECT_EQ(scene->cameraFloor(NAN, 10, 1, 1), kNone);
    EXPECT_EQ(scene->cameraFloor(10, 10, 1, NAN), kNone);
    // Inside the footprint d = 0: 0 * 1 + 9 * 1 + 15.
    EXPECT_DOUBLE_EQ(scene->cameraFloor(10, 10, 1, 1), 9.0 + 15.0);
    // Ground 0 scaled by 2, height 9 scaled by 3 gives 27, plus 15.
    EXPECT_DOUBLE_EQ(scene->cameraFloor(10, 10, 2, 3), 27.0 + 15.0);
    // A default scene has no roof grid at all and must still answer kNone.
    EXPECT_EQ(ql3d::Scene3D{}.cameraFloor(0, 0, 1, 1), kNone);
}

// half is the package half-extent; cell and cells are the expected cell size and the count per
// side.
struct RoofCase {
    double half;
    double cell;
    int cells;
};

void PrintTo(const RoofCase& c, std::ostream* os) {
    *os << 2 * c.half << " m wide";
}

class SceneRoofGrid : public testing::TestWithParam<RoofCase> {};

TEST_P(SceneRoofGrid, FollowsThePackageSize) {
    const RoofCase c = GetParam();
    TestPackage p(c.half, c.half);
    ql3d::Scene3D scene;
    ql3d::SceneBuilder builder(scene, p.get());
    // Only the roof grid is made, with no full build, so every roof mark below comes from
    // markRoof.
    builder.roofGrid();
    EXPECT_DOUBLE_EQ(scene.roofCell, c.cell);
    EXPECT_EQ(scene.roofCols, c.cells);
    EXPECT_EQ(scene.roofRows, c.cells);
    EXPECT_EQ(scene.roofOriginX, -c.half);
    // A ring far outside marks only the edge cells it is clamped to.
    builder.markRoof({{-1e12, -1e12}, {-1e12 + 1, -1e12}, {-1e12, -1e12 + 1}}, 5, 7);
    EXPECT_EQ(scene.roofGround[0], 5.0f);
    EXPECT_EQ(scene.roofHeight[0], 7.0f);
    EXPECT_EQ(std::count_if(scene.roofGround.begin(), scene.roofGround.end(),
                            [](float g) { return std::isfinite(g); }),
              1);
}

// Cells stay 10 m until a side would pass 1024 cells: 40000 / 1024 = 39.0625; a 6 m package still
// gets one cell.
INSTANTIATE_TEST_SUITE_P(Sizes, SceneRoofGrid,
                         testing::Values(RoofCase{5000, 10.0, 1000}, RoofCase{20000, 39.0625, 1024},
                                         RoofCase{1000, 10.0, 200}, RoofCase{3, 10.0, 1}));

}  // namespace
