/*
 * Checks the built example package at QL_EXAMPLE_HAMBURG_DIR. It must load with the expected name,
 * manifest, summary and bounding box, every map file must pass the strict regional check, the
 * notice and manifest must carry attribution and version, and the terrain grid must be complete.
 * The scene tests share one Scene3D that a fixture builds once per suite. They check counts of
 * buildings, streets, water and places, a two-station route, and that the follow camera moves
 * smoothly from frame to frame along a fifteen-station route.
 */
#include "engine/frame/frame_fixture.hpp"
#include "ql/building_height.hpp"
#include "ql/dataset.hpp"
#include "ql/regional_file_check.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/frame/route_head.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/route/route_builder.hpp"
#include "ql3d/scene3d.hpp"
#include "ql3d/terrain.hpp"
#include "ql3d/user_params.hpp"
#include "ql3d/vec3_ops.hpp"

#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// The example package the build made from data/hamburg-example.

namespace {

namespace fs = std::filesystem;

const fs::path kPackage = QL_EXAMPLE_HAMBURG_DIR;

std::string readText(const fs::path& path) {
    // A missing file yields an empty string, so the find checks then fail instead of crashing.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::shared_ptr<const ql3d::Package3D> loadPackage() {
    auto package = std::make_shared<ql3d::Package3D>();
    std::string error;
    // Failure is recorded with EXPECT, not ASSERT, so the caller still gets the package and checks
    // loaded itself.
    EXPECT_TRUE(package->load(kPackage.string(), &error)) << error;
    return package;
}

TEST(ExamplePackage, LoadsAsHamburgWithTerrainAnd3DLayers) {
    const auto package = loadPackage();
    ASSERT_TRUE(package->loaded);
    EXPECT_EQ(package->name, "Hamburg");
    EXPECT_TRUE(package->productMatch);
    EXPECT_EQ(package->manifestVersion, 1);
    // The summary must begin with the name and the grid size the terrain itself reports, such as
    // 52x86.
    const std::string expected = "Quorlam 3D · Hamburg · Gelände " +
                                 std::to_string(package->terrain.cols) + "x" +
                                 std::to_string(package->terrain.rows) + ", ";
    EXPECT_EQ(package->summary.rfind(expected, 0), 0u) << package->summary;
    EXPECT_NE(package->summary.find(", Luecken gefuellt · Gebäude 3D ("), std::string::npos)
        << package->summary;
    EXPECT_NE(package->summary.find(" · Straßen 3D ("), std::string::npos) << package->summary;
    EXPECT_EQ(package->summary.find("Manifest neuer"), std::string::npos);
    // The box of the example, stored as f32 (half a unit in the last place near 53: 2e-6).
    EXPECT_NEAR(package->minLon(), 9.983, 2e-6);
    EXPECT_NEAR(package->maxLon(), 10.006, 2e-6);
    EXPECT_NEAR(package->minLat(), 53.535, 2e-6);
    EXPECT_NEAR(package->maxLat(), 53.558, 2e-6);
}

TEST(ExamplePackage, EveryMapFilePassesTheStrictCheck) {
    const char* files[] = {"origin.qld",      "roads.qld",  "water.qld",   "parks.qld",
                           "buildings.qld",   "places.qld", "landuse.qld", "roadnames.qld",
                           "buildings3d.qld", "roads3d.qld"};
    for (const char* file : files) {
        std::string error;
        // Every file is checked even after one fails, and each failure names its file.
        EXPECT_TRUE(ql::validateRegionalFile((kPackage / file).string(), &error))
            << file << ": " << error;
    }
}

TEST(ExamplePackage, CarriesTheOpenStreetMapAttribution) {
    EXPECT_NE(readText(kPackage / "NOTICE").find("© OpenStreetMap contributors"),
              std::string::npos);
    const std::string manifest = readText(kPackage / "quorlam3d.json");
    EXPECT_NE(manifest.find("\"version\": 1"), std::string::npos);
    EXPECT_NE(manifest.find("\"product\": \"Quorlam 3D\""), std::string::npos);
}

TEST(ExamplePackage, TerrainIsCompleteAfterTheGapFill) {
    ql3d::Terrain terrain;
    std::string error;
    ASSERT_TRUE(terrain.load((kPackage / "terrain.qlt").string(), &error)) << error;
    // Near 30 m between samples over 0.023 degrees in both directions.
    EXPECT_EQ(terrain.cols, 52);
    EXPECT_EQ(terrain.rows, 86);
    // Everything east of 10.0 E lies outside the SRTM tile and was filled.
    EXPECT_GE(terrain.filledCount, static_cast<uint32_t>(terrain.rows * 12));
    EXPECT_LT(terrain.filledCount, static_cast<uint32_t>(terrain.cols * terrain.rows));
    // After the gap fill, no sample may stay non-finite.
    for (float h : terrain.heights) {
        ASSERT_TRUE(std::isfinite(h));
        EXPECT_GE(h, -5.0f);
        EXPECT_LE(h, 40.0f);
    }
    EXPECT_FALSE(terrain.flat);
}

// One scene for the tests that need it: building it is the slow part under the sanitizers.
class ExampleScene : public testing::Test {
  protected:
    // Runs once before the suite's first test; a failed build leaves scene_ null, and SetUp then
    // stops each test rather than dereferencing it.
    static void SetUpTestSuite() {
        package_ = loadPackage();
        std::string error;
        scene_ = ql3d::Scene3D::build(package_, &error);
        EXPECT_NE(scene_, nullptr) << error;
    }
    static void TearDownTestSuite() {
        // Frees the shared scene and package after the last test, so they don't outlive the suite.
        scene_.reset();
        package_.reset();
    }
    void SetUp() override { ASSERT_NE(scene_, nullptr); }

    // Static, so every test in the suite reads the same package and scene.
    static std::shared_ptr<const ql3d::Package3D> package_;
    static std::shared_ptr<const ql3d::Scene3D> scene_;
};

std::shared_ptr<const ql3d::Package3D> ExampleScene::package_;
std::shared_ptr<const ql3d::Scene3D> ExampleScene::scene_;

TEST_F(ExampleScene, HoldsTheCentresBuildingsStreetsAndWater) {
    const auto& package = package_;
    const auto& scene = scene_;
    EXPECT_GT(scene->buildingCount, 500u);
    EXPECT_GT(scene->heightSources[0], 100u);  // measured
    EXPECT_GT(scene->heightSources[1], 100u);  // from levels
    EXPECT_EQ(scene->heightSources[3], 0u);    // nothing merely assumed
    EXPECT_NEAR(scene->maxBuildingHeight, 110.0f, 0.5f);
    const int elbphilharmonie = package->buildings3d.findPlace("Elbphilharmonie", true);
    // A negative index means the place wasn't found, and records[] must not be indexed with it.
    ASSERT_GE(elbphilharmonie, 0);
    bool measured = false;
    EXPECT_NEAR(ql::regionalBuildingHeight(
                    package->buildings3d, package->buildings3d.records[elbphilharmonie], &measured),
                110.0, 0.5);
    EXPECT_TRUE(measured);
    EXPECT_GT(scene->streetCount, 200u);
    EXPECT_GT(scene->pathCount, 200u);
    EXPECT_GT(scene->bridgeCount, 0u);
    EXPECT_GT(scene->ranges[4].count, 0u);  // water: Binnenalster, Alsterfleet
    EXPECT_GT(scene->ranges[3].count, 0u);  // green
    EXPECT_GT(scene->treeCount, 0u);

    EXPECT_GE(package->layers[1].findPlace("Binnenalster", true), 0);  // the water layer
    const ql::Dataset& places = package->layers[4];
    EXPECT_GE(places.findPlace("Binnenalster", true), 0);
    EXPECT_GE(places.findPlace("Elbphilharmonie", true), 0);
}

TEST_F(ExampleScene, RoutesBetweenStationsOfTheOldTown) {
    std::string error;
    // Stations are passed as one comma-separated list of place names, and each name must come back
    // as written.
    const auto route = ql3d::buildRoute(*scene_, "Rathaus, Hauptkirche St. Petri", &error);
    ASSERT_NE(route, nullptr) << error;
    ASSERT_EQ(route->stationNames.size(), 2u);
    EXPECT_EQ(route->stationNames[1], "Hauptkirche St. Petri");
    // About 300 m apart; the streets between them take a little more.
    EXPECT_GT(route->length, 200.0);
    EXPECT_LT(route->length, 900.0);
}

// The follow camera over a walk through fifteen stations of the old town that goes back along
// its streets five times, 20 seconds at 25 frames a second: no frame looks more than 2 degrees
// aside from its neighbours' mean, and no eye stands off the midpoint of its neighbours' by more
// than 2 % of the distance to the target.
TEST_F(ExampleScene, FollowCameraNeverJumpsWhereTheRouteGoesBack) {
    std::string error;
    const auto route = ql3d::buildRoute(
        *scene_,
        "Jungfernstieg, Alsterhaus, Hamburger Börse, Rathaus, Das Rathaus Büdchen, "
        "Heinrich-Heine-Denkmal, Hauptkirche St. Petri, Kurvenhaus, Pension am Rathaus, "
        "Der Domplatz, Rappolthaus, Evangelisch-lutherische Hauptkirche St. Jacobi, "
        "Chilehaus Hamburg, Kornhauskeller, Hauptkirche St. Katharinen",
        &error);
    ASSERT_NE(route, nullptr) << error;
    ASSERT_EQ(route->stationNames.size(), 15u);
    // Frames 0 to 499 map progress linearly from 0 to 1: 500 frames, 20 seconds at 25 frames a
    // second.
    constexpr int kLast = 499;
    constexpr double kFps = 25.0;
    // Parameters for frame i, in which only the route progress varies.
    const auto at = [](int i) {
        ql3d::UserParams u;
        u.cameraMode = 1;
        u.camZoom = 1.0;
        u.routeProgress = static_cast<double>(i) / kLast;
        return u;
    };
    std::vector<ql3d::FrameSettings> frames;
    for (int i = 0; i <= kLast; ++i) {
        ql3d::UserParams u = at(i);
        // The head's speed as the plug-in derives it, from the frames either side.
        u.routeHeadSpeed = std::fabs(ql3d::routeHeadDistance(at(i + 1), route.get()) -
                                     ql3d::routeHeadDistance(at(i - 1), route.get())) *
                           0.5 * kFps;
        frames.push_back(ql3d::resolveFrame(u, *scene_, route.get(), 640, 360));
    }
    size_t faults = 0;
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        const ql3d::FrameSettings& f = frames[i];
        const double before = frametest::viewHeading(frames[i - 1]);
        const double after = frametest::viewHeading(frames[i + 1]);
        // Circular mean of the neighbours' headings: remainder wraps the difference into -180 to
        // 180, so 359 and 1 average to 360, not 180.
        const double mean = before + std::remainder(after - before, 360.0) / 2.0;
        const double aside = std::remainder(frametest::viewHeading(f) - mean, 360.0);
        // Dividing by f.distance makes the bound scale with how far the eye stands from the
        // target.
        const double off =
            ql3d::length(f.eye - (frames[i - 1].eye + frames[i + 1].eye) * 0.5) / f.distance;
        // Only the first five faults are reported one by one, but all of them are counted for the
        // final check.
        if ((std::fabs(aside) > 2.0 || off > 0.02) && ++faults <= 5)
            ADD_FAILURE() << "frame " << i << " looks " << aside << " degrees aside, its eye "
                          << 100.0 * off << " % of the distance off";
    }
    EXPECT_EQ(faults, 0u) << "frames that jump";
}

}  // namespace
