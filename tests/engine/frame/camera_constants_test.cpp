#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/frame/frame_fixture.hpp"
#include "engine/scene/scene_fixture.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/user_params.hpp"

// The camera's constants, each in a case whose result moves when the constant does. Expected
// values are worked out here from the geometry of the case, not read from the camera code.
namespace {

using frametest::project;
using frametest::radians;
using frametest::viewHeading;
using ql3d::FrameSettings;
using ql3d::UserParams;
using ql3d::Vec3;

// Linear progress along the route without ramps, zoom 0 (1000 m), field of view 40°.
UserParams camera(int mode, double progress) {
    UserParams u;
    u.cameraMode = mode;
    u.camZoom = 0.0;
    u.camFov = 40.0;
    u.camPitch = 36.0;
    u.camHeading = 0.0;
    u.camTargetHeight = 0.0;
    u.routeProgress = progress;
    u.routeEasing = 0;
    u.routeRamp = 0.0;
    u.routeHeadSpeed = 0.0;
    return u;
}

FrameSettings resolve(const UserParams& u, const ql3d::RouteData* r) {
    return ql3d::resolveFrame(u, frametest::flatScene(), r, 1920, 1080);
}

// A straight line east from x0 to x1 with a point every step metres.
std::shared_ptr<const ql3d::RouteData> eastward(double x0, double x1, double step) {
    std::vector<Vec3> points;
    for (double x = x0; x <= x1 + 1e-9; x += step) points.push_back({x, 0.0, 0.0});
    return frametest::route(points);
}

// East along y = 0 to the corner at the origin, then north: legs of the given length.
std::shared_ptr<const ql3d::RouteData> corner(double leg) {
    std::vector<Vec3> points;
    for (int i = 0; i <= 10; ++i) points.push_back({-leg + leg * i / 10.0, 0.0, 0.0});
    for (int i = 1; i <= 10; ++i) points.push_back({0.0, leg * i / 10.0, 0.0});
    return frametest::route(points);
}

// The soft maximum the follow and cinema cameras take of their distance and the one that keeps
// the head in frame.
double softMax(double a, double b) {
    return (std::hypot(a - b, 0.04 * a) + a + b) / 2.0;
}

// Looking straight down with the target 1000 m ahead of the head, the camera pulls back until
// the head sits at 72 % of the half image: vertically when the view looks along the route,
// horizontally when it looks across it.
TEST(CameraConstants, HeadStaysInsideTheFrameMargin) {
    const auto r = eastward(-10000.0, 10000.0, 500.0);
    struct Case {
        double heading;  // added to the route's
        bool across;     // the head is off to the side, else below the middle
    };
    for (const Case c : {Case{0.0, false}, Case{90.0, true}}) {
        UserParams u = camera(1, 0.3);
        u.camPitch = 90.0;
        u.camLookAhead = 1.0;
        u.camHeading = c.heading;
        const FrameSettings f = resolve(u, r.get());
        ASSERT_NEAR(f.target.x - f.headPosition.x, 1000.0, 1e-3);
        const auto head = project(f, f.headPosition);
        EXPECT_NEAR(std::fabs(c.across ? head.x : head.y), 0.72, 0.002) << c.heading;
        EXPECT_NEAR(c.across ? head.y : head.x, 0.0, 1e-6) << c.heading;
        EXPECT_GT(f.distance, 2000.0);  // pulled back from 1000 m
    }
}

// The follow camera takes its heading from the guide half way to the target. With the head
// 500 m before a right-angle corner and a look-ahead of 1000 m, that guide sits on the corner:
// its window lies half on the east leg and half on the north leg, 45°. The target's own guide,
// 500 m up the north leg, and the head's own direction (east, 90°) give other headings.
TEST(CameraConstants, FollowHeadingComesFromTheGuideHalfWayAhead) {
    const auto r = corner(3000.0);
    for (const double offset : {0.0, 10.0, -25.0}) {
        UserParams u = camera(1, 2500.0 / 6000.0);
        u.camLookAhead = 1.0;
        u.camHeading = offset;
        const FrameSettings f = resolve(u, r.get());
        EXPECT_NEAR(viewHeading(f), 45.0 + offset, 1e-6) << offset;
    }
}

// Speed zoom: the distance at which the head crosses half the image width in a second, reached
// at most fully (zoom factors above 1 count as 1) and never beyond 64 km. On a straight route
// with no look-ahead the target is the head, so keeping it in frame adds only the soft maximum.
TEST(CameraConstants, SpeedZoomIsCapped) {
    const auto r = eastward(-200000.0, 200000.0, 10000.0);
    const double aspect = 1920.0 / 1080.0;
    const double crossing = aspect * std::tan(radians(20.0));  // m/s per metre of distance
    struct Case {
        double zoom;
        double speed;     // m/s
        double distance;  // before the soft maximum
    };
    for (const Case c : {Case{0.5, 4000.0 * crossing, 2000.0}, Case{2.0, 4000.0 * crossing, 4000.0},
                         Case{1.0, 1e6, 64000.0}, Case{3.0, 1e7, 64000.0}}) {
        UserParams u = camera(1, 0.5);
        u.camLookAhead = 0.0;
        u.camSpeedZoom = c.zoom;
        u.routeHeadSpeed = c.speed;
        const FrameSettings f = resolve(u, r.get());
        EXPECT_NEAR(f.target.x, 0.0, 1e-6);
        EXPECT_NEAR(f.distance, softMax(c.distance, 1.0), 1e-3 * c.distance) << c.zoom;
    }
}

// Half way along a route the cinema camera's target is its guide alone. At a right-angle corner
// a raised-cosine window of half-width w puts the guide w·(1/4 − 1/π²) off the corner along
// both legs. The window is 8 % of the route when that is more than the follow window of
// 0.65 × 1000 m.
TEST(CameraConstants, CinemaGuideWindowGrowsWithTheRoute) {
    struct Case {
        double leg;
        double window;
    };
    for (const Case c : {Case{10000.0, 1600.0}, Case{2000.0, 650.0}}) {
        const auto r = corner(c.leg);
        UserParams u = camera(3, 0.5);
        u.camLookAhead = 0.0;
        const FrameSettings f = resolve(u, r.get());
        const double offset = c.window * (0.25 - 1.0 / (std::numbers::pi * std::numbers::pi));
        EXPECT_NEAR(f.target.x, -offset, 0.01) << c.leg;
        EXPECT_NEAR(f.target.y, offset, 0.01) << c.leg;
    }
}

// The shadow map reaches 2.6 times the visible ground width (at most 1.5 package half extents)
// and only 1.4 times when the camera looks down more steeply than 70°.
TEST(CameraConstants, ShadowExtentFollowsThePitch) {
    const auto package = scenetest::TestPackage(1000, 1000).build();
    struct Case {
        double zoom;
        double pitch;
        double factor;
    };
    for (const Case c : {Case{1.0, 45.0, 2.6}, Case{1.0, 70.0, 2.6}, Case{1.0, 71.0, 1.4},
                         Case{2.0, 30.0, 2.6}, Case{0.0, 85.0, 1.4}}) {
        UserParams u = camera(0, 0.0);
        u.camZoom = c.zoom;
        u.camPitch = c.pitch;
        const FrameSettings f = ql3d::resolveFrame(u, *package, nullptr, 640, 360);
        const double distance = 1000.0 / std::exp2(c.zoom);
        ASSERT_EQ(f.distance, distance);
        const double reach = c.factor * distance * 2.0 * std::tan(radians(20.0)) + 150.0;
        ASSERT_LT(reach, 1500.0);
        EXPECT_NEAR(f.shadowExtent, reach, 1e-9) << c.pitch;
    }
}

// The direction at the head is taken over 30 m of route in the world (15 m each side) and over
// 8 m on screen. The head stands a few metres before a right-angle corner, seen from straight
// above with north up.
TEST(CameraConstants, HeadDirectionSamplesThirtyMetresInTheWorldAndEightOnScreen) {
    const auto r = frametest::route({{0.0, 0.0, 0.0}, {1000.0, 0.0, 0.0}, {1000.0, 1000.0, 0.0}});
    struct Case {
        double head;  // distance along the route
        Vec3 world;   // unnormalised
        double screenX, screenY;
    };
    // 995: world from 980 to 1010, screen from 991 to 999. 998: 983..1013 and 994..1002.
    for (const Case c :
         {Case{995.0, {20.0, 10.0, 0.0}, 1.0, 0.0}, Case{998.0, {17.0, 13.0, 0.0}, 6.0, 2.0}}) {
        UserParams u = camera(0, c.head / 2000.0);
        u.camPitch = 90.0;
        u.camEast = 1000.0;
        const FrameSettings f = resolve(u, r.get());
        ASSERT_NEAR(f.headDistance, c.head, 1e-6);
        const Vec3 world = ql3d::normalise(c.world);
        EXPECT_NEAR(f.headDirection.x, world.x, 1e-6) << c.head;
        EXPECT_NEAR(f.headDirection.y, world.y, 1e-6) << c.head;
        EXPECT_NEAR(f.headDirection.z, 0.0, 1e-9) << c.head;
        const double l = std::hypot(c.screenX, c.screenY);
        EXPECT_NEAR(f.headScreenDir[0], c.screenX / l, 1e-6) << c.head;
        EXPECT_NEAR(f.headScreenDir[1], c.screenY / l, 1e-6) << c.head;
    }
}

}  // namespace
