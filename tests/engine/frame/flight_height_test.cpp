#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/frame/frame_fixture.hpp"
#include "engine/scene/scene_fixture.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/route/lift_for_flight.hpp"
#include "ql3d/route/route_vertex.hpp"
#include "ql3d/user_params.hpp"

// A flight of one 2 km leg at 300 m over a small package with terrain, drawn with the terrain
// off, at its own height and five times exaggerated: only the ground is scaled, the arc keeps
// its metres, for the head, the pin, the camera target and the ribbon alike.
namespace {

using ql3d::FrameSettings;
using ql3d::UserParams;
using ql3d::Vec3;

constexpr double kFlight = 300.0;  // below 30 % of the 2000 m leg, so the arc's full height

struct Ground {
    const char* name;
    std::function<float(double, double)> height;
};

// A slope, where the ground is the straight line between the leg's ends, and a hill in the
// middle of the leg, where the arc's floor over the ground takes over.
const Ground kGrounds[] = {
    {"slope", [](double x, double) { return static_cast<float>(100.0 + 0.05 * x); }},
    {"hill",
     [](double x, double) {
         return static_cast<float>(100.0 + 0.05 * x + 400.0 * std::exp(-(x * x) / (200.0 * 200.0)));
     }},
};

struct Exaggeration {
    bool terrainShow;
    double set;
    double drawn;  // what the frame draws the ground with
};

const Exaggeration kExaggerations[] = {{false, 1.0, 0.0}, {true, 1.0, 1.0}, {true, 5.0, 5.0}};

// The flight over the package: a point every 10 m from x = -1000 to 1000 on the terrain.
struct Flight {
    std::shared_ptr<const ql3d::Scene3D> scene;
    std::vector<double> ground;  // per point
    std::shared_ptr<const ql3d::RouteData> route;
};

Flight makeFlight(const Ground& g) {
    Flight f;
    f.scene = scenetest::TestPackage(2000, 2000).terrain(81, 81, g.height).build();
    std::vector<Vec3> points;
    for (int i = 0; i <= 200; ++i) {
        const double x = -1000.0 + 10.0 * i;
        const double z = f.scene->package->terrain.heightOnMesh(x, 0.0);
        points.push_back({x, 0.0, z});
        f.ground.push_back(z);
    }
    f.route = ql3d::liftForFlight(*frametest::route(std::move(points), {"A", "B"}), kFlight);
    return f;
}

// The drawn height of point i at exaggeration e: the arc over the straight line between the
// exaggerated end heights, at least half of it over the exaggerated ground.
double oracleAtPoint(const Flight& f, size_t i, double e) {
    const double t = static_cast<double>(i) / 200.0;
    const double line = f.ground.front() + t * (f.ground.back() - f.ground.front());
    const double arc = std::pow(std::sin(std::numbers::pi * t), 0.6) * kFlight;
    return std::max(e * line + arc, e * f.ground[i] + 0.5 * arc);
}

// Between the points the line runs straight, like the ribbon.
double oracleAt(const Flight& f, double s, double e) {
    const double k = std::clamp(s / 10.0, 0.0, 200.0);
    const size_t i = std::min(static_cast<size_t>(k), size_t{199});
    const double a = oracleAtPoint(f, i, e);
    const double b = oracleAtPoint(f, i + 1, e);
    return a + (b - a) * (k - static_cast<double>(i));
}

UserParams flightParams(const Exaggeration& x, int cameraMode) {
    UserParams u;
    u.cameraMode = cameraMode;
    u.camZoom = 4.0;
    u.camPitch = 30.0;
    u.camLookAhead = 0.0;
    u.camSmoothing = 0.0;
    u.routeProgress = 0.5;
    u.routeEasing = 0;
    u.routeRamp = 0.0;
    u.terrainShow = x.terrainShow;
    u.terrainExaggeration = x.set;
    return u;
}

TEST(FlightHeightTest, OnlyTheGroundUnderTheArcIsExaggerated) {
    // Mid-leg: the ground under the head, and its lift, with the terrain off, at 1 and at 5.
    // Over the slope the whole arc stands over the ground at any exaggeration; over the hill
    // (400 m above the line) the line is under the ground, and half the arc stands over it.
    struct Case {
        size_t ground;
        double groundHeight;
        double lift[3];
    };
    const Case cases[] = {{0, 100.0, {300.0, 300.0, 300.0}}, {1, 500.0, {300.0, 150.0, 150.0}}};
    for (const Case& c : cases) {
        const Flight f = makeFlight(kGrounds[c.ground]);
        ASSERT_NEAR(f.ground[100], c.groundHeight, 1e-3);
        for (size_t k = 0; k < 3; ++k) {
            const Exaggeration& x = kExaggerations[k];
            const std::string what = std::string(kGrounds[c.ground].name) + " at " +
                                     std::to_string(x.drawn);
            const FrameSettings fs =
                ql3d::resolveFrame(flightParams(x, 0), *f.scene, f.route.get(), 480, 270);
            ASSERT_NEAR(fs.headDistance, 1000.0, 1e-9) << what;
            EXPECT_NEAR(fs.headPosition.x, 0.0, 1e-9) << what;
            EXPECT_NEAR(fs.headPosition.z, x.drawn * c.groundHeight + c.lift[k] + 1.0, 1e-3)
                << what;
            EXPECT_NEAR(fs.headPosition.z, oracleAtPoint(f, 100, x.drawn) + 1.0, 1e-3) << what;
            // The pin at the end of the leg, where the arc has come down.
            EXPECT_NEAR(fs.pinPosition.z, x.drawn * f.ground.back() + 1.0, 1e-3) << what;
        }
    }
}

TEST(FlightHeightTest, TheHeadRidesOnTheDrawnRibbonEverywhere) {
    const Flight f = makeFlight(kGrounds[1]);
    const std::vector<ql3d::RouteVertex> vertices = ql3d::routeVertices(*f.route);
    ASSERT_EQ(vertices.size(), 2 * f.ground.size());
    for (const Exaggeration& x : kExaggerations) {
        for (const double progress : {0.1, 0.37, 0.5, 0.8}) {
            UserParams u = flightParams(x, 0);
            u.routeProgress = progress;
            const FrameSettings fs = ql3d::resolveFrame(u, *f.scene, f.route.get(), 480, 270);
            // The route program's height of a vertex, both vertices of a point alike, and the
            // straight run between the points.
            const double e = x.drawn;
            const auto drawn = [&](size_t i) {
                const ql3d::RouteVertex& v = vertices[2 * i + 1];
                EXPECT_EQ(v.ribbon.pz, vertices[2 * i].ribbon.pz);
                return e * v.ribbon.pz + std::max(e * v.rise + v.arc, 0.5 * v.arc);
            };
            const double k = fs.headDistance / 10.0;
            const size_t i = std::min(static_cast<size_t>(k), size_t{199});
            const double ribbon = drawn(i) + (drawn(i + 1) - drawn(i)) * (k - static_cast<double>(i));
            EXPECT_NEAR(fs.headPosition.z - 1.0, ribbon, 0.01) << e << " " << progress;
            EXPECT_NEAR(ribbon, oracleAt(f, fs.headDistance, e), 0.01) << e << " " << progress;
        }
    }
}

TEST(FlightHeightTest, TheFollowCameraAimsAtTheArcNotAboveIt) {
    // Over the slope the arc is flat-topped at mid-leg: within the camera's short window it
    // stays within half a metre of the flight height over the ground.
    const Flight f = makeFlight(kGrounds[0]);
    for (const Exaggeration& x : kExaggerations) {
        const FrameSettings fs =
            ql3d::resolveFrame(flightParams(x, 1), *f.scene, f.route.get(), 480, 270);
        EXPECT_NEAR(fs.target.z, x.drawn * f.ground[100] + kFlight, 1.0) << x.drawn;
        EXPECT_NEAR(fs.target.x, 0.0, 1.0) << x.drawn;
    }
}

TEST(FlightHeightTest, ARouteOnTheGroundIsScaledAsAWhole) {
    const Flight f = makeFlight(kGrounds[1]);
    std::vector<Vec3> points;
    for (size_t i = 0; i < f.ground.size(); ++i)
        points.push_back({-1000.0 + 10.0 * static_cast<double>(i), 0.0, f.ground[i]});
    const auto road = frametest::route(std::move(points), {"A", "B"});
    for (const Exaggeration& x : kExaggerations) {
        const FrameSettings fs =
            ql3d::resolveFrame(flightParams(x, 0), *f.scene, road.get(), 480, 270);
        EXPECT_NEAR(fs.headPosition.z, x.drawn * f.ground[100] + 1.0, 1e-6) << x.drawn;
    }
    for (const ql3d::RouteVertex& v : ql3d::routeVertices(*road)) {
        EXPECT_EQ(v.rise, 0.0f);
        EXPECT_EQ(v.arc, 0.0f);
    }
}

}  // namespace
