#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ql3d/scene_builder.hpp"
#include "scene_fixture.hpp"

namespace {

using ql3d::Layer;
using ql3d::layerIndex;
using scenetest::TestPackage;

qltest::QldFeature green(const std::string& cls, double x0, double y0, double x1, double y1) {
    return scenetest::area(cls, {qltest::outerRing(scenetest::box(x0, y0, x1, y1))});
}

// An area whose two identical holes together exceed its outer ring. The even-odd rule still
// counts every point of it as inside, so trees fill it wherever they may.
qltest::QldFeature overHoled(const std::string& cls, double half, double holeHalf) {
    return scenetest::area(
        cls, {qltest::outerRing(scenetest::box(-half, -half, half, half)),
              qltest::holeRing(scenetest::box(-holeHalf, -holeHalf, holeHalf, holeHalf)),
              qltest::holeRing(scenetest::box(-holeHalf, -holeHalf, holeHalf, holeHalf))});
}

struct TreeLayer {
    std::size_t vertices = 0;
    std::size_t triangles = 0;
};

// Tree vertices are appended one tree after another and every one is used by a triangle.
TreeLayer treeLayer(const ql3d::Scene3D& s) {
    const ql3d::LayerRange r = s.ranges[layerIndex(Layer::Trees)];
    if (r.count == 0) return {};
    const auto first = s.indices.begin() + r.first;
    const auto [lo, hi] = std::minmax_element(first, first + r.count);
    std::vector<bool> used(*hi - *lo + 1);
    for (auto it = first; it != first + r.count; ++it) used[*it - *lo] = true;
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
    return {used.size(), r.count / 3u};
}

// Conifers have 2 cones of 9 vertices and 14 triangles. A round tree has a detailed crown
// (42 vertices, 80 triangles) and two coarse ones (12, 20) in a small package, one coarse crown
// in a large one. Returns the number of conifers, checked against both counts.
std::size_t conifers(const ql3d::Scene3D& s, bool large) {
    const TreeLayer t = treeLayer(s);
    const long long roundVertices = large ? 12 : 66, roundTriangles = large ? 20 : 120;
    const long long n = s.treeCount;
    const long long c =
        (static_cast<long long>(t.vertices) - roundVertices * n) / (18 - roundVertices);
    EXPECT_EQ(18 * c + roundVertices * (n - c), static_cast<long long>(t.vertices));
    EXPECT_EQ(28 * c + roundTriangles * (n - c), static_cast<long long>(t.triangles));
    return static_cast<std::size_t>(c);
}

TEST(SceneTrees, GrassMeadowAndWetlandStayBare) {
    TestPackage p(1000, 1000);
    p.parks() =
        scenetest::dataset({green("grass", -900, -900, 0, 0), green("meadow", 0, 0, 900, 900),
                            green("wetland", -900, 0, 0, 900)});
    auto scene = p.build();
    EXPECT_EQ(scene->treeCount, 0u);
    EXPECT_EQ(scene->ranges[layerIndex(Layer::Trees)].count, 0u);
    EXPECT_DOUBLE_EQ(scene->treeSpacing, 13.0);
    // The green areas themselves are still drawn.
    EXPECT_EQ(scene->ranges[layerIndex(Layer::Green)].count, 18u);
}

struct ShareCase {
    const char* cls;
    double share;
    bool large;
};

void PrintTo(const ShareCase& c, std::ostream* os) {
    *os << c.cls << (c.large ? " large" : "");
}

class SceneTreeShares : public testing::TestWithParam<ShareCase> {};

// About 35 % conifers in woods and forests, 12 % elsewhere; crowns as the package size asks.
TEST_P(SceneTreeShares, MatchTheClass) {
    const ShareCase c = GetParam();
    TestPackage p(c.large ? 4500 : 3500, 1000);
    p.parks() = scenetest::dataset({green(c.cls, -750, -400, 750, 400)});
    auto scene = p.build();
    EXPECT_GT(scene->treeCount, 5000u);
    const double share = static_cast<double>(conifers(*scene, c.large)) / scene->treeCount;
    EXPECT_NEAR(share, c.share, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Classes, SceneTreeShares,
                         testing::Values(ShareCase{"forest", 0.35, false},
                                         ShareCase{"wood", 0.35, true},
                                         ShareCase{"park", 0.12, false},
                                         ShareCase{"orchard", 0.12, true}));

// A 1 km2 park in a small package: spacing max(sqrt(1e6 / 60000), 13) = 13 m.
TEST(SceneTrees, SpacingNeverBelowThirteenMetres) {
    TestPackage p(2000, 2000);
    p.parks() = scenetest::dataset({green("park", -500, -500, 500, 500)});
    auto scene = p.build();
    EXPECT_DOUBLE_EQ(scene->treeSpacing, 13.0);
    // About one tree per grid cell.
    EXPECT_NEAR(static_cast<double>(scene->treeCount), 1e6 / (13.0 * 13.0), 300);
}

// A polygon whose holes exceed its outer ring adds nothing to the green area instead of
// making it negative; the spacing comes from the other areas. (A lake over the forest keeps
// the test small: it takes the trees, not the area.)
TEST(SceneTrees, OverHoledAreaCountsAsNone) {
    TestPackage p(3500, 3500);
    p.parks() =
        scenetest::dataset({overHoled("park", 50, 45), green("forest", -3400, -3400, 600, -400)});
    p.water() = scenetest::dataset({green("lake", -3500, -3500, 700, -300)});
    auto scene = p.build();
    EXPECT_NEAR(scene->treeSpacing, std::sqrt(4000.0 * 3000.0 / 60000), 1e-9);
    EXPECT_GT(scene->treeCount, 0u);  // in the over-holed park
}

struct BudgetCase {
    double half;
    std::uint32_t budget;
    bool large;
};

void PrintTo(const BudgetCase& c, std::ostream* os) {
    *os << 2 * c.half << " m wide";
}

class SceneTreeBudget : public testing::TestWithParam<BudgetCase> {};

// An area with no net area gets the smallest spacing and would hold far more trees than the
// budget allows: placement stops exactly at the budget.
TEST_P(SceneTreeBudget, StopsPlacement) {
    const BudgetCase c = GetParam();
    TestPackage p(c.half, c.half);
    p.parks() = scenetest::dataset(
        {overHoled("forest", c.half - 100, c.half - 200), green("forest", -100, -100, 100, 100)});
    scenetest::LoneBuilder lone(p.get());
    lone.builder.beginLayer(Layer::Trees);
    lone.builder.trees(p.parks(), p.water());
    lone.builder.endLayer();
    EXPECT_EQ(lone.scene.treeCount, c.budget);
    EXPECT_EQ(lone.builder.crownPoints.size(), c.large ? 12u : 42u);
    EXPECT_EQ(lone.builder.crownFaces.size(), c.large ? 60u : 240u);
    for (const ql3d::Vec3& q : lone.builder.crownPoints) {
        EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), 1.0, 1e-12);
    }
    conifers(lone.scene, c.large);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SceneTreeBudget,
                         testing::Values(BudgetCase{3500, 60000, false},
                                         BudgetCase{4500, 150000, true}));

// Trees keep out of a lake in the park, but grow right beside it, in the same water cells;
// the second lake covers too many water cells to be filed cell by cell.
TEST(SceneTrees, LakeInParkHasNoTrees) {
    for (const auto& [parkHalf, lakeHalf] : {std::pair{500.0, 100.0}, std::pair{1800.0, 1700.0}}) {
        SCOPED_TRACE(lakeHalf);
        TestPackage p(2000, 2000);
        p.parks() = scenetest::dataset({green("park", -parkHalf, -parkHalf, parkHalf, parkHalf)});
        p.water() = scenetest::dataset({green("lake", -lakeHalf, -lakeHalf, lakeHalf, lakeHalf)});
        auto scene = p.build();
        ASSERT_GT(scene->treeCount, 0u);
        // No tree part reaches more than 7 m from its foot.
        const double inner = lakeHalf - 7;
        int besideLake = 0;
        const ql3d::LayerRange r = scene->ranges[layerIndex(Layer::Trees)];
        for (std::uint32_t k = r.first; k < r.first + r.count; ++k) {
            const ql3d::Vertex& v = scenetest::vertexOf(*scene, k);
            EXPECT_FALSE(std::abs(v.px) < inner && std::abs(v.py) < inner) << v.px << ", " << v.py;
            besideLake += std::abs(v.px) < lakeHalf + 40 && std::abs(v.py) < lakeHalf - 40;
        }
        EXPECT_GT(besideLake, 0);
    }
}

TEST(SceneTrees, TreesStandOnTheGround) {
    TestPackage p(1000, 1000);
    p.terrain(21, 21,
              [](double x, double y) { return static_cast<float>(200 + 0.05 * x - 0.02 * y); });
    p.parks() = scenetest::dataset({green("forest", -300, -300, 300, 300)});
    auto scene = p.build();
    ASSERT_GT(scene->treeCount, 100u);
    const ql3d::LayerRange r = scene->ranges[layerIndex(Layer::Trees)];
    for (std::uint32_t k = r.first; k < r.first + r.count; ++k) {
        const ql3d::Vertex& v = scenetest::vertexOf(*scene, k);
        // A crown point's z is its foot's ground height, at most 7 m away on a gentle slope.
        EXPECT_NEAR(v.pz, p.get().terrain.heightOnMesh(v.px, v.py), 0.05 * 7 + 0.02 * 7 + 1e-3);
        EXPECT_GE(v.u, 0.0f);
        EXPECT_GE(v.v, 0.0f);
        EXPECT_LT(v.v, 1.0f);
        EXPECT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1.0, 1e-5);
    }
}

// Where each tree of the scene stands, in planting order. A tree's vertices follow one another:
// a conifer (18 vertices) starts with its apex over the foot; a round tree of a small package
// (66) starts with its detailed crown, whose 42 points are symmetric about the foot.
std::vector<ql3d::P2> treeFeet(const ql3d::Scene3D& s) {
    std::vector<ql3d::P2> feet;
    const ql3d::LayerRange r = s.ranges[layerIndex(Layer::Trees)];
    if (r.count == 0) return feet;
    const auto first = s.indices.begin() + r.first;
    const auto [lo, hi] = std::minmax_element(first, first + r.count);
    for (std::size_t k = *lo; k <= *hi;) {
        const ql3d::Vertex& v = s.vertices[k];
        if (v.nx == 0.0f && v.ny == 0.0f && v.nz == 1.0f) {
            feet.push_back({v.px, v.py});
            k += 18;
            continue;
        }
        ql3d::P2 sum{0.0, 0.0};
        for (std::size_t i = 0; i < 42; ++i) {
            sum.x += s.vertices[k + i].px;
            sum.y += s.vertices[k + i].py;
        }
        feet.push_back({sum.x / 42, sum.y / 42});
        k += 66;
    }
    return feet;
}

// A park holding a plain building and one with a courtyard: no tree stands inside either, trees
// in the courtyard stay, and every other tree stands where it stands without the buildings.
TEST(SceneTrees, NoTreeInsideABuilding) {
    TestPackage p(1000, 1000);
    p.parks() = scenetest::dataset({green("park", -200, -200, 200, 200)});
    const std::vector<ql3d::P2> before = treeFeet(*p.build());
    p.buildings() = scenetest::dataset(
        {green("house", -50, -30, 40, 25),
         scenetest::area("house", {qltest::outerRing(scenetest::box(60, 60, 170, 150)),
                                   qltest::holeRing(scenetest::box(85, 80, 145, 130))})});
    const std::vector<ql3d::P2> after = treeFeet(*p.build());

    auto within = [](const ql3d::P2& q, double x0, double y0, double x1, double y1) {
        return q.x > x0 && q.x < x1 && q.y > y0 && q.y < y1;
    };
    std::vector<ql3d::P2> expected;
    int inBuildings = 0, inCourtyard = 0;
    for (const ql3d::P2& q : before) {
        const bool court = within(q, 85, 80, 145, 130);
        inCourtyard += court;
        if (within(q, -50, -30, 40, 25) || (within(q, 60, 60, 170, 150) && !court)) {
            ++inBuildings;
            continue;
        }
        expected.push_back(q);
    }
    EXPECT_GT(inBuildings, 20);
    EXPECT_GT(inCourtyard, 5);
    ASSERT_EQ(after.size(), expected.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(after[i].y, expected[i].y, 1e-3) << i;
    }
}

// The same package always gives the same scene, byte for byte.
TEST(SceneTrees, BuildsAreDeterministic) {
    TestPackage p(1500, 1500);
    p.terrain(16, 16, [](double x, double y) {
        return static_cast<float>(std::sin(x / 200) * 30 + y / 100);
    });
    p.parks() = scenetest::dataset(
        {green("forest", -1200, -1000, 200, 300), green("park", 300, 300, 900, 800)});
    p.water() = scenetest::dataset({green("lake", -500, -500, -300, -200)});
    p.buildings() = scenetest::dataset(
        {green("house", 400, -400, 430, -380), green("house", 500, -400, 520, -370)});
    auto a = p.build();
    auto b = p.build();
    ASSERT_EQ(a->vertices.size(), b->vertices.size());
    ASSERT_EQ(a->indices.size(), b->indices.size());
    EXPECT_EQ(std::memcmp(a->vertices.data(), b->vertices.data(),
                          a->vertices.size() * sizeof(ql3d::Vertex)),
              0);
    EXPECT_EQ(a->indices, b->indices);
    EXPECT_EQ(a->treeCount, b->treeCount);
    EXPECT_GT(a->treeCount, 0u);
}

}  // namespace
