#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "ql3d/scene_builder.hpp"
#include "scene_fixture.hpp"

namespace {

using ql3d::Layer;
using ql3d::layerIndex;
using scenetest::TestPackage;

qltest::QldFeature house(std::vector<ql::Point> outline, const std::string& attribute = "",
                         const std::string& attributes3d = "") {
    qltest::QldFeature f = scenetest::area("house", {qltest::outerRing(std::move(outline))});
    f.attribute = attribute;
    f.attributes3d = attributes3d;
    return f;
}

std::vector<ql3d::Vertex> layerVertices(const ql3d::Scene3D& s, Layer layer) {
    std::vector<ql3d::Vertex> out;
    const ql3d::LayerRange r = s.ranges[layerIndex(layer)];
    for (std::uint32_t k = r.first; k < r.first + r.count; ++k)
        out.push_back(scenetest::vertexOf(s, k));
    return out;
}

struct HeightCase {
    const char* name;
    bool is3D;
    std::string attribute;
    std::string attributes3d;
    double height;
    double min;
    int source;
    bool part;
};

void PrintTo(const HeightCase& c, std::ostream* os) {
    *os << c.name;
}

class SceneBuildingHeights : public testing::TestWithParam<HeightCase> {};

TEST_P(SceneBuildingHeights, FollowTheRecord) {
    const HeightCase& c = GetParam();
    TestPackage p(1000, 1000);
    const ql::Dataset d =
        scenetest::dataset({house(scenetest::box(0, 0, 20, 10), c.attribute, c.attributes3d)});
    (c.is3D ? p.buildings3d() : p.buildings()) = d;
    auto scene = p.build();

    EXPECT_EQ(scene->buildingCount, 1u);
    EXPECT_EQ(scene->heightSources[static_cast<std::size_t>(c.source)], 1u);
    EXPECT_EQ(scene->buildingParts, c.part ? 1u : 0u);
    EXPECT_FLOAT_EQ(scene->maxBuildingHeight, static_cast<float>(c.height));

    std::set<float> wallU;
    int roof = 0, bottom = 0;
    for (const ql3d::Vertex& v : layerVertices(*scene, Layer::Buildings)) {
        EXPECT_EQ(v.pz, 0.0f);
        EXPECT_EQ(std::floor(v.v), static_cast<float>(c.source));
        EXPECT_LT(v.v - std::floor(v.v), 0.45f);
        if (v.nz == 0.0f) wallU.insert(v.u);
        if (v.nz == 1.0f) {
            ++roof;
            EXPECT_FLOAT_EQ(v.u, static_cast<float>(c.height));
        }
        if (v.nz == -1.0f) {
            ++bottom;
            EXPECT_FLOAT_EQ(v.u, static_cast<float>(c.min));
        }
    }
    EXPECT_EQ(wallU, (std::set<float>{static_cast<float>(c.min), static_cast<float>(c.height)}));
    EXPECT_EQ(roof, 6);
    const bool lifted = c.min > 0.5;
    EXPECT_EQ(bottom, lifted ? 6 : 0);
    // Walls: 4 edges of 2 triangles; roof 2 triangles; the bottom repeats the roof.
    EXPECT_EQ(scene->ranges[layerIndex(Layer::Buildings)].count, 3u * (8 + 2 + (lifted ? 2 : 0)));
    // Only a building standing on the ground casts a contact shadow.
    EXPECT_EQ(scene->ranges[layerIndex(Layer::Contact)].count, lifted ? 0u : 3u * 8);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SceneBuildingHeights,
    testing::Values(
        HeightCase{"Plain2D", false, "", "", 9.0, 0.0, 3, false},
        HeightCase{"Measured2D", false, "ql-height-m:12.5", "", 12.5, 0.0, 1, false},
        HeightCase{"Lifted3D", true, "ql-height-m:6", "ql3d1;min=4;src=0", 6.0, 4.0, 0, false},
        HeightCase{"MinClamped3D", true, "ql-height-m:2", "ql3d1;min=3", 2.0, 1.5, 2, false},
        HeightCase{"Default3D", true, "", "", 6.0, 0.0, 2, false},
        HeightCase{"SourceClamped3D", true, "", "ql3d1;src=7.9;part=1", 6.0, 0.0, 3, true},
        HeightCase{"NegativeSource3D", true, "", "ql3d1;src=-2", 6.0, 0.0, 0, false}),
    [](const testing::TestParamInfo<HeightCase>& info) { return std::string(info.param.name); });

// Walls face away from the footprint whichever way it is listed; a courtyard's walls face into
// the courtyard.
TEST(SceneBuildings, WallsFaceOutwardForEitherOrientation) {
    for (bool clockwise : {false, true}) {
        TestPackage p(1000, 1000);
        std::vector<ql::Point> outer = scenetest::box(0, 0, 40, 30);
        std::vector<ql::Point> court = scenetest::box(10, 10, 20, 20);
        if (clockwise) {
            std::reverse(outer.begin(), outer.end());
        } else {
            std::reverse(court.begin(), court.end());
        }
        p.buildings() = scenetest::dataset(
            {scenetest::area("house", {qltest::outerRing(outer), qltest::holeRing(court)})});
        auto scene = p.build();
        const std::vector<ql3d::Vertex> vs = layerVertices(*scene, Layer::Buildings);
        int outerWalls = 0, courtWalls = 0;
        for (const ql3d::Vertex& v : vs) {
            if (v.nz != 0.0f) continue;
            const bool inCourt = v.px >= 9.9 && v.px <= 20.1 && v.py >= 9.9 && v.py <= 20.1;
            if (inCourt) {
                ++courtWalls;
                EXPECT_LT(v.nx * (v.px - 15) + v.ny * (v.py - 15), 0.0f);
            } else {
                ++outerWalls;
                EXPECT_GT(v.nx * (v.px - 20) + v.ny * (v.py - 15), 0.0f);
            }
        }
        // Four edges of two triangles per ring, counted by triangle corners.
        EXPECT_EQ(outerWalls, 24);
        EXPECT_EQ(courtWalls, 24);
    }
}

// Walls start at the lowest ground under the outline; wall tops and the roof carry the highest.
TEST(SceneBuildings, StandOnTheLowestGroundUnderTheirOutline) {
    TestPackage p(1000, 1000);
    p.terrain(11, 11,
              [](double x, double y) { return static_cast<float>(0.1 * x + 0.05 * y + 300); });
    p.buildings() = scenetest::dataset({house(scenetest::box(100, 200, 130, 220))});
    auto scene = p.build();
    const double base = 0.1 * 100 + 0.05 * 200 + 300;  // south-west corner, 320 m
    const double top = 0.1 * 130 + 0.05 * 220 + 300;   // north-east corner, 324 m
    for (const ql3d::Vertex& v : layerVertices(*scene, Layer::Buildings)) {
        EXPECT_NEAR(v.pz, v.u == 0.0f ? base : top, 1e-3) << v.px << ", " << v.py << " u " << v.u;
    }
    // The roof grid remembers the roof's own base and height over the footprint.
    const double floor = scene->cameraFloor(115, 210, 1.0, 1.0);
    EXPECT_NEAR(floor, top + 9.0 + 15.0, 1e-3);
}

struct SlopeCase {
    const char* name;
    std::function<float(double, double)> ground;  // sampled every 20 m from -500 m
    std::vector<qltest::QldRing> rings;
    double base;  // lowest ground under the outer ring's points; NaN: only by the oracle below
    double top;   // highest ground along all rings; NaN: only by the oracle below
    ql3d::P2 onRoof;
};

// The building vertex stage: z = pz x exaggeration + u x height scale for buildings, z = pz x
// exaggeration for the terrain mesh.
double placed(double pz, double u, double exaggeration, double heightScale) {
    return pz * exaggeration + u * heightScale;
}

// A pentagon of 70 m radius turned off the grid's lines and diagonals.
std::vector<ql::Point> pentagon(double cx, double cy) {
    std::vector<ql::Point> out;
    for (int k = 0; k < 5; ++k) {
        const double a = 0.3 + 2 * M_PI * k / 5;
        out.push_back(scenetest::at(cx + 70 * std::cos(a), cy + 70 * std::sin(a)));
    }
    return out;
}

// A 9 m building on ground that rises more than its height along its outline: at exaggeration
// 0, 1 and 3 its roof (roof vertices, wall tops and every point of their edges) stays above the
// terrain mesh, while its walls still start at the lowest ground. On a flat plateau in hilly
// terrain it is exactly the building of flat ground.
TEST(SceneBuildings, RoofStaysAboveTheTerrainOnSlopes) {
    const std::vector<SlopeCase> cases = {
        // 160 m long up a 25 % slope: 40 m of rise under a 9 m building.
        {"slope",
         [](double x, double) { return static_cast<float>(0.25 * x); },
         {qltest::outerRing(scenetest::box(-80, -10, 80, 10))},
         -20.0,
         20.0,
         {70, 0}},
        // A ridge crossing both long walls between their corners, which stand at 0 m.
        {"ridge",
         [](double x, double) { return static_cast<float>(std::max(0.0, 20 - 0.5 * std::abs(x))); },
         {qltest::outerRing(scenetest::box(-50, 30, 50, 45))},
         0.0,
         20.0,
         {0, 40}},
        // The same along the mesh's cell diagonals: it crosses the walls away from any column
        // or row line.
        {"diagonal ridge",
         [](double x, double y) {
             return static_cast<float>(std::max(0.0, 20 - 0.5 * std::abs(x - y)));
         },
         {qltest::outerRing(scenetest::box(-50, 30, 50, 45))},
         0.0,
         20.0,
         {0, 40}},
        // A 60 m peak in the courtyard: the courtyard's walls stand higher than the outer ones.
        {"courtyard",
         [](double x, double y) { return std::abs(x) < 1 && std::abs(y) < 1 ? 60.0f : 0.0f; },
         {qltest::outerRing(scenetest::box(-60, -60, 60, 60)),
          qltest::holeRing(scenetest::box(-15, -15, 15, 15))},
         0.0,
         15.0,
         {-40, 0}},
        // A plateau at 30 m with slopes beyond the building's reach.
        {"plateau",
         [](double x, double y) {
             return static_cast<float>(
                 30 + 0.3 * std::max(0.0, std::max(std::abs(x), std::abs(y)) - 100));
         },
         {qltest::outerRing(scenetest::box(-40, -30, 40, 30))},
         30.0,
         30.0,
         {0, 0}},
        // Rolling hills under a pentagon whose edges cross columns, rows and diagonals.
        {"hills",
         [](double x,
            double
                y) { return static_cast<float>(15 * std::sin(x / 23) * std::cos(y / 17) + 0.1 * x); },
         {qltest::outerRing(pentagon(200, -150))},
         std::nan(""),
         std::nan(""),
         {200, -150}},
    };
    for (const SlopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPackage p(500, 500);
        p.terrain(51, 51, c.ground);
        p.buildings() = scenetest::dataset({scenetest::area("house", c.rings)});
        auto scene = p.build();
        const ql3d::Terrain& mesh = p.get().terrain;
        const ql3d::LayerRange r = scene->ranges[layerIndex(Layer::Buildings)];
        ASSERT_GT(r.count, 0u);
        // The oracle: the lowest ground at the wall corners (no courtyard here lies lower than
        // its outer ring), the highest along every wall's foot line sampled densely (within
        // 0.05 m of the true peak on these slopes).
        double base = std::numeric_limits<double>::infinity();
        double top = -std::numeric_limits<double>::infinity();
        const auto [lo, hi] = std::minmax_element(scene->indices.begin() + r.first,
                                                  scene->indices.begin() + r.first + r.count);
        for (std::uint32_t k = *lo; k + 3 <= *hi; ++k) {
            const ql3d::Vertex& a = scene->vertices[k];
            const ql3d::Vertex& b = scene->vertices[k + 1];
            if (a.nz != 0.0f || a.u != 0.0f || b.u != 0.0f) continue;  // not a wall's foot line
            base = std::min(base, static_cast<double>(mesh.heightOnMesh(a.px, a.py)));
            for (int i = 0; i <= 2000; ++i) {
                const double f = i / 2000.0;
                top = std::max(top, static_cast<double>(mesh.heightOnMesh(
                                        a.px + f * (b.px - a.px), a.py + f * (b.py - a.py))));
            }
            k += 3;
        }
        for (std::uint32_t k = r.first; k < r.first + r.count; ++k) {
            const ql3d::Vertex& v = scenetest::vertexOf(*scene, k);
            // Wall feet at the base; wall tops and roof at the top.
            const bool foot = v.u == 0.0f;
            EXPECT_EQ(v.u, foot ? 0.0f : 9.0f);
            const double exact = foot ? c.base : c.top;
            if (!std::isnan(exact)) {
                EXPECT_EQ(v.pz, static_cast<float>(exact));
            }
            EXPECT_NEAR(v.pz, foot ? base : top, foot ? 1e-3 : 0.05);
        }
        // Every triangle edge between two top vertices, sampled along its length.
        for (std::uint32_t t = r.first; t < r.first + r.count; t += 3) {
            for (std::uint32_t e = 0; e < 3; ++e) {
                const ql3d::Vertex& a = scenetest::vertexOf(*scene, t + e);
                const ql3d::Vertex& b = scenetest::vertexOf(*scene, t + (e + 1) % 3);
                if (a.u == 0.0f || b.u == 0.0f) continue;
                for (int i = 0; i <= 64; ++i) {
                    const double f = i / 64.0;
                    const double x = a.px + f * (b.px - a.px);
                    const double y = a.py + f * (b.py - a.py);
                    const double z = a.pz + f * (b.pz - a.pz);
                    const double ground = mesh.heightOnMesh(x, y);
                    for (double exaggeration : {0.0, 1.0, 3.0}) {
                        EXPECT_GE(placed(z, 9.0, exaggeration, 1.0) + 1e-4,
                                  placed(ground, 0.0, exaggeration, 1.0))
                            << "at " << x << ", " << y << " exaggeration " << exaggeration;
                    }
                }
            }
        }
        // The camera keeps above the roof as it is drawn.
        EXPECT_NEAR(scene->cameraFloor(c.onRoof.x, c.onRoof.y, 1.0, 1.0), top + 9.0 + 15.0, 0.05);
    }
}

// Even-odd over all rings: a courtyard is not under the roof.
bool underRoof(const std::vector<std::vector<ql3d::P2>>& rings, double x, double y) {
    bool inside = false;
    for (const std::vector<ql3d::P2>& ring : rings) {
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const ql3d::P2& a = ring[i];
            const ql3d::P2& b = ring[j];
            if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) {
                inside = !inside;
            }
        }
    }
    return inside;
}

// A square of side 2h around (cx, cy) turned by `turn` radians, corners on the 0.1 m steps the
// package stores.
std::vector<ql3d::P2> square(double cx, double cy, double h, double turn) {
    std::vector<ql3d::P2> out;
    for (int k = 0; k < 4; ++k) {
        const double a = turn + M_PI / 4 + M_PI / 2 * k;
        out.push_back({std::round(10 * (cx + h * std::sqrt(2.0) * std::cos(a))) / 10,
                       std::round(10 * (cy + h * std::sqrt(2.0) * std::sin(a))) / 10});
    }
    return out;
}

// A cone of the given top and slope around (cx, cy), on 0 m.
std::function<float(double, double)> cone(double cx, double cy, double top, double slope) {
    return [=](double x, double y) {
        return static_cast<float>(std::max(0.0, top - slope * std::hypot(x - cx, y - cy)));
    };
}

// Hills whose tops lie under the roof, away from every ring, and one beside it: no terrain mesh
// vertex under the roof, as drawn at exaggerations 1 to 5, rises above the roof, and the roof
// stands exactly the building's height above the highest ground under it. Cells of 10 m put a
// sample on each top.
TEST(SceneBuildings, RoofStaysAboveHillsInsideTheOutline) {
    struct Case {
        const char* name;
        std::function<float(double, double)> ground;
        std::vector<std::vector<ql3d::P2>> rings;  // outer ring, then courtyards
        double top;                                // highest ground under the roof
    };
    const Case cases[] = {
        // 120 m square on a 20 % cone: its walls stand 12 m below the top.
        {"steep cone", cone(0, 0, 30, 0.2), {square(0, 0, 60, 0)}, 30.0},
        // 100 m square turned off the grid on a 10 % cone: 5 m between walls and top.
        {"gentle cone", cone(0, 0, 30, 0.1), {square(0, 0, 50, 0.4)}, 30.0},
        // A knoll under the roof between the outer walls and a courtyard's, 30 m from both.
        {"courtyard knoll",
         cone(50, 10, 24, 0.5),
         {square(0, 0, 80, 0), square(0, 0, 20, 0)},
         24.0},
        // A knoll in the notch of a U is not under the roof: only the notch's walls, 20 m from
        // its top, lift it.
        {"notch",
         cone(0, 30, 24, 0.5),
         {{{-60, -60}, {60, -60}, {60, 60}, {20, 60}, {20, 0}, {-20, 0}, {-20, 60}, {-60, 60}}},
         14.0},
        // A hill on the grid's eastern edge under a building reaching beyond it, where the mesh
        // carries its edge on.
        {"grid edge", cone(500, 0, 30, 0.2), {square(500, 0, 30, 0)}, 30.0},
    };
    constexpr double kHeight = 9.0;  // a 2D building without height
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPackage p(500, 500);
        p.terrain(101, 101, c.ground);
        std::vector<qltest::QldRing> rings = {qltest::outerRing(scenetest::points(c.rings[0]))};
        for (std::size_t r = 1; r < c.rings.size(); ++r) {
            rings.push_back(qltest::holeRing(scenetest::points(c.rings[r])));
        }
        p.buildings() = scenetest::dataset({scenetest::area("house", rings)});
        auto scene = p.build();

        std::set<float> roofs;
        for (const ql3d::Vertex& v : layerVertices(*scene, Layer::Buildings)) {
            if (v.nz == 1.0f) {
                roofs.insert(v.pz);
                EXPECT_EQ(v.u, static_cast<float>(kHeight));
            }
        }
        ASSERT_EQ(roofs.size(), 1u);
        const double roof = *roofs.begin();
        EXPECT_EQ(roof, static_cast<float>(c.top));

        // The highest mesh vertex under the roof; the drawn height grows with it.
        double highest = -std::numeric_limits<double>::infinity();
        const ql3d::LayerRange mesh = scene->ranges[layerIndex(Layer::Terrain)];
        std::set<std::uint32_t> meshVertices(scene->indices.begin() + mesh.first,
                                             scene->indices.begin() + mesh.first + mesh.count);
        for (std::uint32_t k : meshVertices) {
            const ql3d::Vertex& v = scene->vertices[k];
            if (v.nz == 0.0f || !underRoof(c.rings, v.px, v.py)) continue;  // skirt walls
            highest = std::max(highest, static_cast<double>(v.pz));
        }
        ASSERT_TRUE(std::isfinite(highest));
        for (double exaggeration : {1.0, 2.0, 3.0, 5.0}) {
            EXPECT_LE(placed(highest, 0.0, exaggeration, 1.0),
                      placed(roof, kHeight, exaggeration, 1.0))
                << "at exaggeration " << exaggeration;
        }
    }
}

TEST(SceneBuildings, TintsDifferByRecordAndRepeatOnRebuild) {
    TestPackage p(1000, 1000);
    p.buildings() = scenetest::dataset(
        {house(scenetest::box(0, 0, 10, 10)), house(scenetest::box(50, 0, 60, 10))});
    auto a = p.build();
    auto b = p.build();
    std::set<float> tints;
    for (const ql3d::Vertex& v : layerVertices(*a, Layer::Buildings)) tints.insert(v.v);
    EXPECT_EQ(tints.size(), 2u);
    const auto va = layerVertices(*a, Layer::Buildings);
    const auto vb = layerVertices(*b, Layer::Buildings);
    ASSERT_EQ(va.size(), vb.size());
    EXPECT_EQ(std::memcmp(va.data(), vb.data(), va.size() * sizeof(ql3d::Vertex)), 0);
}

TEST(SceneBuildings, OutlineWithoutRoofKeepsItsWalls) {
    TestPackage p(1000, 1000);
    p.buildings() = scenetest::dataset(
        {house({scenetest::at(0, 0), scenetest::at(10, 0), scenetest::at(20, 0)})});
    auto scene = p.build();
    EXPECT_EQ(scene->failedPolygons, 1u);
    EXPECT_EQ(scene->polygonCount, 0u);
    // Three edges, the closing one back along the line.
    EXPECT_EQ(scene->ranges[layerIndex(Layer::Buildings)].count, 3u * 6);
}

}  // namespace
