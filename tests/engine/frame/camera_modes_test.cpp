/*
 * Checks where resolveFrame puts the camera in follow mode (cameraMode 1) and cinema mode
 * (cameraMode 3) over the flat scene. Each test builds its parameters with camera(), which sets
 * zoom 0, pitch 36, heading 0 and no easing or ramp, then resolves a 1920 x 1080 frame through
 * resolve(). viewHeading and viewPitch turn the eye and target into a compass heading, where east
 * is 90, and an elevation angle. expectHeadInFrame then confirms the route head projects in front
 * of the eye and inside the clip square.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame/frame_fixture.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/user_params.hpp"

// The follow and cinema cameras on routes made in local metres over a flat package.
namespace {

using frametest::viewHeading;
using frametest::viewPitch;
using ql3d::FrameSettings;
using ql3d::UserParams;

class CameraModesTest : public testing::Test {
  protected:
    // Individual tests overwrite single fields of the returned parameters after calling this.
    static UserParams camera(int mode, double progress) {
        UserParams u;
        u.cameraMode = mode;
        u.camZoom = 0.0;
        u.camPitch = 36.0;
        u.camHeading = 0.0;
        u.routeProgress = progress;
        u.routeEasing = 0;
        u.routeRamp = 0.0;
        return u;
    }

    static FrameSettings resolve(const UserParams& u, const ql3d::RouteData& r) {
        return ql3d::resolveFrame(u, frametest::flatScene(), &r, 1920, 1080);
    }

    // A positive clip w puts the point in front of the eye; |x| and |y| up to 1 keep it inside the
    // image.
    static void expectHeadInFrame(const FrameSettings& f) {
        const auto p = frametest::project(f, f.headPosition);
        EXPECT_GT(p.w, 0.0);
        EXPECT_LE(std::fabs(p.x), 1.0);
        EXPECT_LE(std::fabs(p.y), 1.0);
    }

    // 2 km east along a few points.
    static std::shared_ptr<const ql3d::RouteData> eastward() {
        std::vector<ql3d::Vec3> points;
        // Twenty-one points 100 m apart from x = -1000 to x = 1000, so the route is 2000 m long
        // and its midpoint is the origin.
        for (int i = 0; i <= 20; ++i) points.push_back({-1000.0 + 100.0 * i, 0.0, 0.0});
        return frametest::route(points);
    }
};

TEST_F(CameraModesTest, FollowLooksAlongTheRouteAheadOfTheHead) {
    const auto r = eastward();
    UserParams u = camera(1, 0.4);
    u.camHeading = -20.0;
    u.camTargetHeight = 12.0;
    const FrameSettings f = resolve(u, *r);
    // The route runs east (90), and camHeading -20 turns the view to 70.
    EXPECT_NEAR(viewHeading(f), 70.0, 1e-6);
    EXPECT_NEAR(viewPitch(f), 36.0, 1e-6);
    EXPECT_GT(f.target.x, f.headPosition.x);
    EXPECT_NEAR(f.target.y, 0.0, 1e-9);
    EXPECT_NEAR(f.target.z, 12.0, 1e-9);
    EXPECT_GE(f.distance, 1000.0);
    expectHeadInFrame(f);
}

TEST_F(CameraModesTest, SpeedZoomPullsBackForAFastHead) {
    const auto r = eastward();
    UserParams u = camera(1, 0.5);
    const FrameSettings slow = resolve(u, *r);
    u.routeHeadSpeed = 2000.0;
    const FrameSettings fast = resolve(u, *r);
    // Half the image width per second at 2000 m/s needs w; zoom 0.5 goes half way in log.
    const double w = 2000.0 / (1920.0 / 1080.0 * std::tan(fast.fov / 2.0));
    // sqrt(w / 1000) * 1000 is the geometric mean of 1000 and w, halfway between them on a log
    // scale.
    EXPECT_GE(fast.distance, 1000.0 * std::sqrt(w / 1000.0));
    EXPECT_GT(fast.distance, slow.distance * 1.5);
    // Without speed zoom only the wider guide window moves the camera a little.
    u.camSpeedZoom = 0.0;
    EXPECT_NEAR(resolve(u, *r).distance, slow.distance, 0.01 * slow.distance);
    // Non-finite speeds count as standing still.
    u.camSpeedZoom = 0.5;
    u.routeHeadSpeed = std::nan("");
    // The NaN speed must give exactly the slow distance, not just a nearby one.
    EXPECT_EQ(resolve(u, *r).distance, slow.distance);
}

TEST_F(CameraModesTest, CinemaStartsWithTheOverview) {
    const auto r = eastward();
    const FrameSettings f = resolve(camera(3, 0.0), *r);
    EXPECT_NEAR(f.target.x, 0.0, 1e-9);
    EXPECT_NEAR(f.target.y, 0.0, 1e-9);
    EXPECT_NEAR(f.target.z, 0.0, 1e-9);
    // On the eastward route the cinema start looks 12 degrees left of the route's bearing, at
    // pitch 58, whatever camPitch says.
    EXPECT_NEAR(viewHeading(f), 90.0 - 12.0, 1e-6);
    EXPECT_NEAR(viewPitch(f), 58.0, 1e-6);
    // The route is 2000 m long, so this is the distance at which 0.62 of the route's length spans
    // half the field of view.
    const double overview = 0.62 * 2000.0 / std::tan(f.fov / 2.0);
    EXPECT_GE(f.distance, overview);
    // The soft maximum with the distance that keeps the head in view adds a little.
    EXPECT_LT(f.distance, 1.15 * overview);
    expectHeadInFrame(f);
}

TEST_F(CameraModesTest, CinemaEndsWithAnArcAroundTheDestination) {
    const auto r = eastward();
    UserParams u = camera(3, 1.0);
    u.camTargetHeight = 30.0;
    const FrameSettings f = resolve(u, *r);
    EXPECT_NEAR(f.target.x, 1000.0, 1e-9);
    EXPECT_NEAR(f.target.y, 0.0, 1e-9);
    EXPECT_NEAR(f.target.z, 30.0, 1e-9);
    // At the end the view turns 18 + 32 degrees past the route's bearing of 90.
    EXPECT_NEAR(viewHeading(f), 90.0 + 18.0 + 32.0, 1e-6);
    EXPECT_NEAR(viewPitch(f), 44.0, 1e-6);
    EXPECT_GE(f.distance, 850.0);
    expectHeadInFrame(f);
    // The arrival pitch stays below 80 degrees.
    u.camPitch = 85.0;
    EXPECT_NEAR(viewPitch(resolve(u, *r)), 80.0, 1e-6);
}

TEST_F(CameraModesTest, ARoundTripTakesItsBearingFromTheBoundingBox) {
    struct Case {
        double wide;
        double deep;
        double bearing;
    };
    // A loop wider than it is deep gets bearing 90 (east); a deeper one gets 0 (north).
    for (const Case c : {Case{1000.0, 300.0, 90.0}, Case{300.0, 1000.0, 0.0}}) {
        const auto loop = frametest::route({{0.0, 0.0, 0.0},
                                            {c.wide, 0.0, 0.0},
                                            {c.wide, c.deep, 0.0},
                                            {0.0, c.deep, 0.0},
                                            {0.0, 40.0, 0.0}});
        const FrameSettings f = resolve(camera(3, 0.0), *loop);
        EXPECT_NEAR(viewHeading(f), c.bearing - 12.0, 1e-6) << c.wide;
    }
}

}  // namespace
