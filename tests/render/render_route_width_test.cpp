#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "hand_scene.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/renderer.hpp"
#include "ql3d/route/lift_for_flight.hpp"
#include "ql3d/route/route_data.hpp"
#include "ql3d/user_params.hpp"
#include "ql3d/vec3_ops.hpp"
#include "render_fixture.hpp"
#include "route_line_measure.hpp"

// The route line is routeWidth / 1080 of the picture's height wide on screen, whichever way it
// runs through the view and however far the view is tilted, and a flight's arc keeps that
// width when seen from the side. The width is measured on the rendered picture across the
// line, at many places along it, as the line's coverage summed over a cut at right angles to
// it (the anti-aliased edges add up to the width).
namespace {

using ql3d::Vec3;
using qltest::Image;
using qltest::Place;
using qltest::Rgb;
using qltest::lineColour;
using qltest::placesAlong;
using qltest::widthAt;

constexpr int kWidth = 480;
constexpr int kHeight = 270;
constexpr double kRouteWidth = 28.0;  // 7 pixels at 270 lines
constexpr double kExpected = kRouteWidth / 1080.0 * kHeight;
constexpr double kTolerance = 1.0;  // pixels

// The user's view of a scene: the free orbit around a point, nothing but the map and the line.
ql3d::UserParams freeOrbit(double heading, double pitch, double zoom) {
    ql3d::UserParams u = qltest::lineOnly(kRouteWidth);
    u.camZoom = zoom;
    u.camHeading = heading;
    u.camPitch = pitch;
    return u;
}

// The frame of the view; the hand-made scene has no package, so its ground is given the
// extent that lets the map show instead of the horizon colour.
ql3d::FrameSettings inView(const ql3d::UserParams& u, const ql3d::Scene3D& scene,
                           const ql3d::RouteData& route) {
    ql3d::FrameSettings f = ql3d::resolveFrame(u, scene, &route, kWidth, kHeight);
    f.halfExtent = {1e6, 1e6};
    return f;
}

// Renders the route in the frame and measures the line's width at every place along it:
// kExpected within kTolerance.
void expectLineWidth(const ql3d::Scene3D& scene, const ql3d::RouteData& route,
                     const ql3d::FrameSettings& f, const std::string& name) {
    const Image image = qltest::renderOrThrow(scene, &route, {f}, name);
    const double reach = kExpected / 2.0 + 3.0;
    const std::vector<Place> places = placesAlong(f, route, reach);
    ASSERT_GE(places.size(), 8u) << name << ": too little of the line in view";
    const Rgb line = lineColour(f);
    int wrong = 0;
    double least = 1e9, most = -1e9;
    for (const Place& p : places) {
        const double w = widthAt(image, p, reach, line);
        least = std::min(least, w);
        most = std::max(most, w);
        if (std::fabs(w - kExpected) > kTolerance) {
            if (++wrong <= 3)
                ADD_FAILURE() << name << ": " << w << " px wide at (" << p.x << ", " << p.y
                              << "), expected " << kExpected;
        }
    }
    EXPECT_EQ(wrong, 0) << name << ": " << places.size() << " places, widths " << least << " .. "
                        << most;
}

// A straight route through the origin towards a compass bearing, 20 km long, a point every
// 10 m, on flat ground.
std::shared_ptr<const ql3d::RouteData> straightRoute(double bearing) {
    const double b = bearing * std::numbers::pi / 180.0;
    const Vec3 d{std::sin(b), std::cos(b), 0.0};
    std::vector<Vec3> points;
    for (int i = -1000; i <= 1000; ++i) points.push_back(d * (10.0 * i));
    return ql3d::RouteData::fromLocal(points, {"A", "B"}, {});
}

struct StraightCase {
    double bearing;  // of the route
    double heading;  // of the camera
    double pitch;
    double zoom;
    double east;  // the orbit's centre, metres east of the route's middle
};

// Along the view, across it, both diagonals; from above, tilted, far tilted and near the
// horizon; turned and moved; at city zoom (500 m away) and far out (8 km).
TEST(RenderRouteWidth, StraightRouteKeepsItsWidthOnScreen) {
    const auto scene = qltest::flatScene(60000.0);
    const StraightCase cases[] = {
        {0, 0, 90, 1, 0}, {45, 0, 90, 1, 0},  {90, 0, 90, 1, 0},  {135, 0, 90, 1, 0},
        {0, 0, 36, 1, 0}, {45, 0, 36, 1, 0},  {90, 0, 36, 1, 0},  {135, 0, 36, 1, 0},
        {0, 0, 15, 1, 0}, {45, 0, 15, 1, 0},  {90, 0, 15, 1, 0},  {135, 0, 15, 1, 0},
        {90, 0, 5, 1, 0}, {50, -20, 5, 1, 0}, {0, 0, 36, 1, 150}, {90, 30, 36, -3, 0},
    };
    for (const StraightCase& c : cases) {
        const auto route = straightRoute(c.bearing);
        ASSERT_TRUE(route);
        ql3d::UserParams u = freeOrbit(c.heading, c.pitch, c.zoom);
        u.camEast = c.east;
        const ql3d::FrameSettings f = inView(u, *scene, *route);
        const std::string name = "route-width-" + std::to_string(static_cast<int>(c.bearing)) +
                                 "-" + std::to_string(static_cast<int>(c.heading)) + "-" +
                                 std::to_string(static_cast<int>(c.pitch)) + "-" +
                                 std::to_string(static_cast<int>(c.zoom)) + "-" +
                                 std::to_string(static_cast<int>(c.east));
        expectLineWidth(*scene, *route, f, name);
    }
}

// Houses along the far side of a street, their fronts 10 m behind the middle of the route and
// 30 m high, seen across the street under 15 degrees: the line stands in front of them at its
// full width; the ground under its far half reaches into the houses, but the line does not
// hide behind them.
TEST(RenderRouteWidth, RouteInFrontOfHousesKeepsItsWidth) {
    qltest::HandScene hand;
    hand.ground(60000.0);
    hand.building(-3000.0, 10.0, 3000.0, 40.0, 30.0, 0.0f);
    const auto scene = hand.build();
    const auto route = straightRoute(90.0);
    ASSERT_TRUE(route);
    const ql3d::FrameSettings f = inView(freeOrbit(0.0, 15.0, 1.0), *scene, *route);
    expectLineWidth(*scene, *route, f, "route-width-houses");
}

// A flight of one 4 km leg rising 500 m, seen from the south with the camera just above its
// top: the arc climbs steeply at its ends and runs level at its top, where it is seen almost
// edge-on.
TEST(RenderRouteWidth, FlightArcKeepsItsWidthSeenFromTheSide) {
    const auto scene = qltest::flatScene(60000.0);
    std::vector<Vec3> points;
    for (int i = -500; i <= 500; ++i) points.push_back({4.0 * i, 0.0, 0.0});
    const auto ground = ql3d::RouteData::fromLocal(points, {"A", "B"}, {});
    ASSERT_TRUE(ground);
    const auto flight = ql3d::liftForFlight(*ground, 500.0);
    ASSERT_TRUE(flight);
    ql3d::UserParams u = freeOrbit(0.0, 5.0, -1.8);
    u.camTargetHeight = 250.0;
    const ql3d::FrameSettings f = inView(u, *scene, *flight);
    ASSERT_GT(f.eye.z, 500.0);
    ASSERT_LT(f.eye.z, 600.0);
    expectLineWidth(*scene, *flight, f, "route-width-flight");
}

}  // namespace
