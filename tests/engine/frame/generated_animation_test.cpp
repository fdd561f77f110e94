/*
 * Loads a generated town and its road route once for the whole suite. It then runs the follow and
 * cinema cameras through an animation of 201 steps, checking at every step that the frame is
 * numerically sound and keeps the head in view. It also checks that the eye stays above the ground
 * and roofs, and that the camera neither jumps nor turns sharply between steps. The last step must
 * show the destination's label.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/frame/frame_fixture.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/frame/route_head.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/route/route_builder.hpp"
#include "ql3d/scene3d.hpp"
#include "ql3d/user_params.hpp"
#include "qltest/synthetic_package.hpp"
#include "qltest/temp_dir.hpp"

// Every moment of an animation over a generated town and its road route resolves into a frame
// that keeps the route head in view and moves the camera smoothly above the ground and roofs.
namespace {

using ql3d::FrameSettings;
using ql3d::UserParams;

class GeneratedAnimationTest : public testing::Test {
  protected:
    // Builds the shared fixture in order: a temporary folder, a route package with four stations,
    // the loaded package, the scene built on it, and the imported route. Any failure throws with
    // the loader's error text.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<qltest::TempDir>("ql-frames");
        qltest::RouteOptions options;
        options.stations = 4;
        const qltest::RoutePackage trip =
            qltest::generateRoutePackage(dir_->path() / "trip", options);
        auto package = std::make_shared<ql3d::Package3D>();
        std::string err;
        if (!package->load(trip.basemap.folder.string(), &err)) throw std::runtime_error(err);
        scene_ = ql3d::Scene3D::build(package, &err);
        if (!scene_) throw std::runtime_error(err);
        route_ = ql3d::loadImportedRoute(*scene_, trip.routeFile.string(), &err);
        if (!route_) throw std::runtime_error(err);
    }
    // Each test asserts that the route exists, so a failed suite setup is reported per test
    // instead of dereferencing a null route.
    void SetUp() override { ASSERT_TRUE(route_) << "the generated trip did not load"; }
    // Releases the route and scene before the temporary folder they were loaded from.
    static void TearDownTestSuite() {
        route_.reset();
        scene_.reset();
        dir_.reset();
    }

    static std::unique_ptr<qltest::TempDir> dir_;
    static std::shared_ptr<const ql3d::Scene3D> scene_;
    static std::shared_ptr<const ql3d::RouteData> route_;
};

std::unique_ptr<qltest::TempDir> GeneratedAnimationTest::dir_;
std::shared_ptr<const ql3d::Scene3D> GeneratedAnimationTest::scene_;
std::shared_ptr<const ql3d::RouteData> GeneratedAnimationTest::route_;

// Checks every entry of the matrix for NaN or infinity.
bool finite(const ql3d::Mat4& m) {
    return std::all_of(m.m.begin(), m.m.end(), [](double v) { return std::isfinite(v); });
}

TEST_F(GeneratedAnimationTest, EveryMomentResolves) {
    constexpr int kSteps = 200;
    constexpr double kFps = 20.0;  // ten seconds
    const ql3d::Terrain& terrain = scene_->package->terrain;
    for (const int mode : {1, 3}) {
        UserParams u;
        u.cameraMode = mode;
        u.terrainExaggeration = 1.5;
        // Only read from step 1 onward, after the first frame has been stored in it.
        FrameSettings previous;
        double previousStep = 0.0;
        for (int i = 0; i <= kSteps; ++i) {
            const std::string at = "mode " + std::to_string(mode) + " step " + std::to_string(i);
            u.routeProgress = static_cast<double>(i) / kSteps;
            // The head's speed as the shell derives it, from the next frame's position.
            UserParams next = u;
            // Clamped so the last step compares 1.0 with itself and gets speed 0.
            next.routeProgress = std::min(1.0, u.routeProgress + 1.0 / kSteps);
            // Metres per step times 20 steps per second gives metres per second.
            u.routeHeadSpeed = (ql3d::routeHeadDistance(next, route_.get()) -
                                ql3d::routeHeadDistance(u, route_.get())) *
                               kFps;
            const FrameSettings f = ql3d::resolveFrame(u, *scene_, route_.get(), 1920, 1080);
            ASSERT_TRUE(finite(f.viewProj) && finite(f.skyRay)) << at;

            const auto head = frametest::project(f, f.headPosition);
            EXPECT_GT(head.w, 0.0) << at;
            EXPECT_LE(std::fabs(head.x), 1.0) << at;
            EXPECT_LE(std::fabs(head.y), 1.0) << at;

            // The eye must clear 1.5 times the highest terrain within 30 m, plus 20 m. The factor
            // 1.5 matches terrainExaggeration. The eye must also clear the scene's own camera
            // floor, whichever is higher.
            const double floor = std::max(1.5 * terrain.maxAround(f.eye.x, f.eye.y, 30.0) + 20.0,
                                          scene_->cameraFloor(f.eye.x, f.eye.y, 1.5, 1.0));
            EXPECT_GE(f.eye.z, floor) << at;

            if (i > 0) {
                // The camera speeds up and turns gradually: no step more than twice the one
                // before (beyond a thousandth of the distance), no turn above 5 degrees.
                const double step = ql3d::length(f.eye - previous.eye);
                // previousStep only holds a real step from step 1 onward; comparing at step 1 with
                // the initial 0 would allow almost no motion.
                if (i > 1) {
                    EXPECT_LE(step, 2.0 * previousStep + 0.001 * f.distance) << at;
                }
                previousStep = step;
                const double turn = ql3d::dot(ql3d::normalise(f.target - f.eye),
                                              ql3d::normalise(previous.target - previous.eye));
                // cos 5 degrees is about 0.9962; consecutive unit view directions must have a
                // larger dot product.
                EXPECT_GT(turn, std::cos(frametest::radians(5.0))) << at;
            }
            previous = f;
        }
        // At the end the destination's label is on screen.
        ASSERT_FALSE(previous.labels.empty()) << mode;
        EXPECT_TRUE(previous.labels.back().last) << mode;
        EXPECT_EQ(previous.labels.back().alpha, 1.0) << mode;
        EXPECT_EQ(previous.labels.back().text.title, route_->stationNames.back()) << mode;
    }
}

}  // namespace
