/*
 * Exercises resolveFrame, which turns UserParams, a Scene3D, an optional route and the output size
 * in pixels into a FrameSettings. The FrameSettings holds clamped render settings, the camera eye,
 * target and matrices, the sun and shading values, and the route styling. The fixture builds a
 * flat 2 km package once per suite and shares it read-only. Tests that need terrain, buildings or
 * another geographic frame build their own scene. Many expectations are derived from orbitCamera,
 * sunFromAngles, sunFromDate or the colour helpers, so resolveFrame must reach its values through
 * the same functions to match at the tolerances used.
 */
#include "ql3d/frame/resolve_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame/frame_fixture.hpp"
#include "engine/scene/scene_fixture.hpp"
#include "ql3d/frame/orbit_camera.hpp"
#include "ql3d/frame/sun_direction.hpp"
#include "ql3d/looks/colour_conversion.hpp"
#include "ql3d/user_params.hpp"

namespace {

using frametest::project;
using frametest::radians;
using ql3d::FrameSettings;
using ql3d::UserParams;
using ql3d::Vec3;

// Fed into the vignette values to check that non-finite params fall back to defaults instead of
// passing through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A free orbit around the origin of a flat package 2 km across.
class ResolveFrameTest : public testing::Test {
  protected:
    // Built once and released in TearDownTestSuite; the derived parameterised suites share it too.
    static void SetUpTestSuite() { flat_ = scenetest::TestPackage(1000, 1000).build(); }
    static void TearDownTestSuite() { flat_.reset(); }

    // Free orbit, mode 0: zoom 0 gives the 1000 m distance seen in the zoom cases, heading north,
    // pitch 45.
    static UserParams orbit() {
        UserParams u;
        u.cameraMode = 0;
        u.camZoom = 0.0;
        u.camHeading = 0.0;
        u.camPitch = 45.0;
        return u;
    }

    static FrameSettings resolve(const UserParams& u, const ql3d::RouteData* route = nullptr,
                                 int width = 1920, int height = 1080) {
        // Dereferences the shared scene, so it only works between SetUpTestSuite and
        // TearDownTestSuite.
        return ql3d::resolveFrame(u, *flat_, route, width, height);
    }

    static std::shared_ptr<const ql3d::Scene3D> flat_;
};

std::shared_ptr<const ql3d::Scene3D> ResolveFrameTest::flat_;

void expectVec(const Vec3& a, const Vec3& b, double tolerance = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(ResolveFrameTest, SizeQualityLookAndVignette) {
    UserParams u = orbit();
    u.look = 7;
    u.quality = 1;
    u.vignetteStrength = kNaN;
    u.vignetteRadius = std::numeric_limits<double>::infinity();
    u.vignetteSoftness = kNaN;
    // A zero width and a negative height are raised to 1 pixel; quality 1 marks the frame final;
    // look 7 is clamped to 3; NaN and infinite vignette values fall back to 0, 0.5 and 0.5.
    FrameSettings f = resolve(u, nullptr, 0, -5);
    EXPECT_EQ(f.width, 1);
    EXPECT_EQ(f.height, 1);
    EXPECT_TRUE(f.final);
    EXPECT_EQ(f.look, 3);
    EXPECT_EQ(f.vignetteStrength, 0.0);
    EXPECT_EQ(f.vignetteRadius, 0.5);
    EXPECT_EQ(f.vignetteSoftness, 0.5);

    u.look = -1;
    u.quality = 0;
    u.vignetteStrength = 3.0;
    u.vignetteRadius = 0.0;
    u.vignetteSoftness = 9.0;
    // Finite out-of-range values are clamped instead: look −1 to 0, strength 3 to 1, radius 0 up
    // to 0.05, softness 9 down to 1.5.
    f = resolve(u, nullptr, 640, 480);
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    EXPECT_FALSE(f.final);
    EXPECT_EQ(f.look, 0);
    EXPECT_EQ(f.vignetteStrength, 1.0);
    EXPECT_EQ(f.vignetteRadius, 0.05);
    EXPECT_EQ(f.vignetteSoftness, 1.5);
    // The half extent is half the 2 km package in each direction.
    EXPECT_EQ(f.halfExtent, (std::array<double, 2>{1000.0, 1000.0}));
    EXPECT_EQ(f.farPlane, 250000.0);
    EXPECT_TRUE(f.cullChunks);
}

// One zoom setting with the camera distance and near plane it must give.
struct ZoomCase {
    double zoom;
    double distance;
    double nearPlane;
};

class ZoomTest : public ResolveFrameTest, public testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomTest, ZoomGivesTheDistanceAndTheNearPlane) {
    UserParams u = orbit();
    u.camZoom = GetParam().zoom;
    const FrameSettings f = resolve(u);
    EXPECT_DOUBLE_EQ(f.distance, GetParam().distance);
    EXPECT_DOUBLE_EQ(f.nearPlane, GetParam().nearPlane);
}

// Each zoom step halves the 1000 m distance (zoom 3: 1000 / 2³ = 125). Zoom is held within −6..12,
// so 20 matches 12 and −40 matches −6 (1000 · 2⁶ = 64000). The near plane is distance / 500 (1000
// → 2, 125 → 0.25), kept within 0.2..50 (31.25 → 0.2, 64000 → 50).
INSTANTIATE_TEST_SUITE_P(Zooms, ZoomTest,
                         testing::Values(ZoomCase{0.0, 1000.0, 2.0}, ZoomCase{1.0, 500.0, 1.0},
                                         ZoomCase{3.0, 125.0, 0.25}, ZoomCase{5.0, 31.25, 0.2},
                                         ZoomCase{12.0, 0.244140625, 0.2},
                                         ZoomCase{20.0, 0.244140625, 0.2},
                                         ZoomCase{-4.0, 16000.0, 32.0},
                                         ZoomCase{-6.0, 64000.0, 50.0},
                                         ZoomCase{-40.0, 64000.0, 50.0}));

TEST_F(ResolveFrameTest, FieldOfViewInRadians) {
    UserParams u = orbit();
    // The field of view is clamped to 5..120 degrees and returned in radians.
    for (const auto& [fov, expected] : {std::pair{2.0, 5.0}, std::pair{5.0, 5.0},
                                        std::pair{40.0, 40.0}, std::pair{150.0, 120.0}}) {
        u.camFov = fov;
        EXPECT_DOUBLE_EQ(resolve(u).fov, radians(expected)) << fov;
    }
}

TEST_F(ResolveFrameTest, WithoutARouteFollowAndCinemaAreTheFreeOrbit) {
    // A one-point route has no length, so it must behave exactly like no route at all.
    const auto still = frametest::route({{10.0, 10.0, 0.0}});
    for (const ql3d::RouteData* r : {static_cast<const ql3d::RouteData*>(nullptr), still.get()}) {
        UserParams u = orbit();
        u.camEast = 120.0;
        u.camNorth = -40.0;
        u.camHeading = 33.0;
        const FrameSettings free = resolve(u, r);
        // Follow (1) and cinema (3) must give the mode-0 frame bit for bit, tolerance 0, when
        // there is no usable route.
        for (const int mode : {1, 3}) {
            u.cameraMode = mode;
            const FrameSettings f = resolve(u, r);
            expectVec(f.eye, free.eye, 0.0);
            expectVec(f.target, free.target, 0.0);
            EXPECT_EQ(f.distance, free.distance);
            EXPECT_EQ(f.view.m, free.view.m);
        }
        // Without a usable route there is no line, head dot, pin or label either.
        EXPECT_FALSE(free.routeShown);
        EXPECT_FALSE(free.routeDot);
        EXPECT_FALSE(free.routePin);
        EXPECT_TRUE(free.labels.empty());
    }
}

TEST_F(ResolveFrameTest, TopDownTiltsFromStraightDownToThePitch) {
    UserParams u = orbit();
    u.cameraMode = 2;
    u.camPitch = 30.0;
    u.camRevealEasing = 0;
    u.camReveal = 0.0;
    // Reveal 0 looks straight down: the eye sits directly above the target at the full 1000 m
    // distance.
    FrameSettings f = resolve(u);
    EXPECT_NEAR(f.eye.x, f.target.x, 1e-9);
    EXPECT_NEAR(f.eye.y, f.target.y, 1e-9);
    EXPECT_NEAR(f.eye.z - f.target.z, 1000.0, 1e-9);
    u.camReveal = 1.0;
    // Full reveal reaches the set pitch; with easing 0 the reveal is linear, so half way from 90
    // to 30 is 60.
    EXPECT_NEAR(frametest::viewPitch(resolve(u)), 30.0, 1e-9);
    u.camReveal = 0.5;
    EXPECT_NEAR(frametest::viewPitch(resolve(u)), 60.0, 1e-9);
    // Pitch is clamped to 5..90 before the reveal.
    u.camPitch = -20.0;
    u.camReveal = 1.0;
    EXPECT_NEAR(frametest::viewPitch(resolve(u)), 5.0, 1e-9);
}

TEST_F(ResolveFrameTest, TerrainOffFlattensTargetAndRoute) {
    // Terrain rises 0.1 m per metre eastwards from 100 m at x 0, so at the target's x 200 it is
    // 120 m; the route climbs from 40 to 60 m along x 0.
    const auto scene = scenetest::TestPackage(1000, 1000)
                           .terrain(11, 11, [](double x, double) { return float(100.0 + 0.1 * x); })
                           .build();
    const auto r = frametest::route({{0.0, -500.0, 40.0}, {0.0, 500.0, 60.0}});
    UserParams u = orbit();
    u.camEast = 200.0;
    u.camTargetHeight = 5.0;
    // Progress 0.5 without a ramp puts the head at the route's middle, the origin, where the
    // route's own height is 50.
    u.routeProgress = 0.5;
    u.routeRamp = 0.0;
    u.terrainShow = false;
    u.terrainExaggeration = 3.0;
    FrameSettings f = ql3d::resolveFrame(u, *scene, r.get(), 100, 100);
    // Hidden terrain forces the exaggeration to 0, leaving only the 5 m target height and the 1 m
    // lift of the head and the pin.
    EXPECT_EQ(f.terrainExaggeration, 0.0);
    EXPECT_EQ(f.target.z, 5.0);
    EXPECT_EQ(f.headPosition.z, 1.0);
    EXPECT_EQ(f.pinPosition.z, 1.0);

    u.terrainShow = true;
    u.terrainExaggeration = 2.0;
    f = ql3d::resolveFrame(u, *scene, r.get(), 100, 100);
    // Exaggeration 2 scales the ground under the target (2 × 120 + 5) and the route heights (head
    // 2 × 50 + 1, pin at the end 2 × 60 + 1). The looser tolerance allows for the float terrain
    // grid.
    EXPECT_NEAR(f.target.z, 2.0 * 120.0 + 5.0, 1e-3);
    EXPECT_NEAR(f.headPosition.z, 2.0 * 50.0 + 1.0, 1e-9);
    EXPECT_NEAR(f.pinPosition.z, 2.0 * 60.0 + 1.0, 1e-9);
    expectVec({f.headPosition.x, f.headPosition.y, 0.0}, {0.0, 0.0, 0.0});
    u.terrainExaggeration = 40.0;
    // Exaggeration is capped at 10.
    EXPECT_EQ(ql3d::resolveFrame(u, *scene, r.get(), 100, 100).terrainExaggeration, 10.0);
}

TEST_F(ResolveFrameTest, EyeClearsTheGroundAndTheRoofs) {
    // A hill peaking at the origin and a tower beside it.
    scenetest::TestPackage p(1000, 1000);
    // A 300 m Gaussian hill with a 200 m spread; the tower covers 300..330 east and −20..10 north
    // and is 150 m tall.
    p.terrain(41, 41, [](double x, double y) {
        return float(300.0 * std::exp(-(x * x + y * y) / (2.0 * 200.0 * 200.0)));
    });
    p.buildings() = scenetest::dataset([] {
        qltest::QldFeature f = scenetest::area(
            "tower", {qltest::outerRing(scenetest::box(300.0, -20.0, 330.0, 10.0))});
        f.attribute = "ql-height-m:150";
        return std::vector<qltest::QldFeature>{f};
    }());
    const auto scene = p.build();
    const ql3d::Terrain& terrain = scene->package->terrain;

    UserParams u = orbit();
    u.camPitch = 5.0;
    u.camZoom = 2.0;  // 250 m
    // The expected eye is the plain orbit eye raised to a floor. The floor is 1.5 × the highest
    // terrain within 30 m plus 20 m, and, with buildings shown, at least the scene's camera floor.
    // Only z may change.
    for (const double east : {-400.0, 0.0, 150.0, 500.0}) {
        for (const double heading : {0.0, 90.0, 270.0}) {
            for (const bool buildings : {true, false}) {
                u.camEast = east;
                u.camHeading = heading;
                u.buildingsShow = buildings;
                u.terrainExaggeration = 1.5;
                const FrameSettings f = ql3d::resolveFrame(u, *scene, nullptr, 100, 100);
                Vec3 eye;
                Vec3 up;
                ql3d::orbitCamera(f.target, f.distance, heading, 5.0, 0.0, eye, up);
                double floor = 1.5 * terrain.maxAround(eye.x, eye.y, 30.0) + 20.0;
                if (buildings) floor = std::max(floor, scene->cameraFloor(eye.x, eye.y, 1.5, 1.0));
                EXPECT_DOUBLE_EQ(f.eye.z, std::max(eye.z, floor)) << east << " " << heading;
                EXPECT_EQ(f.eye.x, eye.x);
                EXPECT_EQ(f.eye.y, eye.y);
            }
        }
    }
    // The tower lifts the eye beside it (the eye stands 250 m south of the target).
    u.camEast = 315.0;
    u.camNorth = 250.0;
    u.camHeading = 0.0;
    u.buildingsShow = true;
    const FrameSettings withTower = ql3d::resolveFrame(u, *scene, nullptr, 100, 100);
    u.buildingsShow = false;
    const FrameSettings without = ql3d::resolveFrame(u, *scene, nullptr, 100, 100);
    EXPECT_GT(withTower.eye.z, without.eye.z + 20.0);
}

TEST_F(ResolveFrameTest, ClosedShadingValues) {
    UserParams u = orbit();
    u.look = 1;
    u.fog = 0.5;
    u.exposure = 1.0;
    // Look 1, fog 0.5 and exposure 1 on the free orbit at zoom 0.
    FrameSettings f = resolve(u);
    // "Nacht": fog factor 1.3, glow 2.
    EXPECT_DOUBLE_EQ(f.fogDensity, 0.5 * double(1.3f) / 6000.0);
    // Exposure is two to the power of the setting: 2¹ = 2 here, and −9 below is held at −4, giving
    // 1/16.
    EXPECT_EQ(f.exposure, 2.0);
    EXPECT_EQ(f.routeGlow, 2.0);
    EXPECT_EQ(f.edgeFade, 180.0);
    // Pitch 45: the wide shadow reach, capped by the package.
    EXPECT_DOUBLE_EQ(f.shadowExtent,
                     std::min(2.6 * 1000.0 * std::tan(f.fov / 2.0) * 2.0 + 150.0, 1500.0));
    expectVec(f.shadowFocus, f.target, 0.0);

    u.camZoom = 10.0;
    u.fog = 7.0;
    u.exposure = -9.0;
    u.camPitch = 80.0;
    f = resolve(u);
    // Fog 7 at zoom 10 gives the look's factor over 400.
    EXPECT_DOUBLE_EQ(f.fogDensity, double(1.3f) / 400.0);
    EXPECT_EQ(f.exposure, 1.0 / 16.0);
    // Looking steeply down, the narrow reach.
    EXPECT_DOUBLE_EQ(f.shadowExtent, 1.4 * f.distance * std::tan(f.fov / 2.0) * 2.0 + 150.0);
    u.camZoom = 1.0;
    EXPECT_DOUBLE_EQ(resolve(u).shadowExtent, 1.4 * 500.0 * std::tan(f.fov / 2.0) * 2.0 + 150.0);

    const auto tiny = scenetest::TestPackage(60, 60).build();
    f = ql3d::resolveFrame(u, *tiny, nullptr, 10, 10);
    // On a 60 × 60 package the cap brings the shadow extent down to 150 and the edge fade to 60;
    // the 5000 × 4000 package raises the fade to 600.
    EXPECT_EQ(f.shadowExtent, 150.0);
    EXPECT_EQ(f.edgeFade, 60.0);
    const auto large = scenetest::TestPackage(5000, 4000).build();
    EXPECT_EQ(ql3d::resolveFrame(u, *large, nullptr, 10, 10).edgeFade, 600.0);
}

TEST_F(ResolveFrameTest, RouteStyleFromTheLookOrOwnColours) {
    const auto r = frametest::route({{0.0, 0.0, 0.0}, {0.0, 100.0, 0.0}});
    UserParams u = orbit();
    u.look = 2;
    u.routeWidth = 200.0;
    u.symbolSize = 1.0;
    u.routeSymbol = 9;
    u.labelStyle = -3;
    u.labelFont = 12;
    u.labelSize = 1000.0;
    u.shadowStrength = 4.0;
    u.aoStrength = -1.0;
    u.buildingHeightScale = 9.0;
    u.roadWidth = 0.0;
    // Every style value is clamped into its range: route width 200 → 60, symbol size 1 → 4, symbol
    // 9 → 4, label style −3 → 0, font 12 → 4, label size 1000 → 200, shadow 4 → 1, AO −1 → 0,
    // height scale 9 → 5, road width 0 → 0.1.
    FrameSettings f = resolve(u, r.get());
    const auto expectColour = [](const ql3d::Colour& a, const ql3d::Colour& b) {
        EXPECT_EQ(a.r, b.r);
        EXPECT_EQ(a.g, b.g);
        EXPECT_EQ(a.b, b.b);
        EXPECT_EQ(a.a, b.a);
    };
    // "Blaupause": route #FFD24A, casing #0C2C52, pin white.
    expectColour(f.routeColour, ql3d::linear(ql3d::fromHex(0xFFD24A, 1.0f)));
    expectColour(f.headColour, f.routeColour);
    expectColour(f.casingColour, ql3d::linear(ql3d::fromHex(0x0C2C52, 1.0f)));
    expectColour(f.pinColour, ql3d::linear(ql3d::fromHex(0xFFFFFF, 1.0f)));
    EXPECT_EQ(f.routeWidth, 60.0);
    EXPECT_EQ(f.symbolSize, 4.0);
    EXPECT_EQ(f.routeSymbol, 4);
    EXPECT_EQ(f.labelStyle, 0);
    EXPECT_EQ(f.labelFont, 4);
    EXPECT_EQ(f.labelSize, 200.0);
    EXPECT_EQ(f.shadowStrength, 1.0);
    EXPECT_EQ(f.aoStrength, 0.0);
    EXPECT_EQ(f.buildingHeightScale, 5.0);
    EXPECT_EQ(f.roadWidth, 0.1);
    EXPECT_TRUE(f.routeShown);
    EXPECT_TRUE(f.routeDot);
    EXPECT_TRUE(f.routePin);

    // Custom colours replace the look's, still linearised. routeShow false hides the line, the
    // head dot and the pin together.
    u.routeCustomColour = true;
    u.routeColour = {0.5f, 0.25f, 1.0f, 1.0f};
    u.pinCustomColour = true;
    u.pinColour = {0.0f, 1.0f, 0.5f, 1.0f};
    u.routeShow = false;
    f = resolve(u, r.get());
    expectColour(f.routeColour, ql3d::linear(u.routeColour));
    expectColour(f.headColour, ql3d::linear(u.routeColour));
    expectColour(f.pinColour, ql3d::linear(u.pinColour));
    EXPECT_FALSE(f.routeShown);
    EXPECT_FALSE(f.routeDot);
    EXPECT_FALSE(f.routePin);
}

// Requested elevation, the elevation stored after clamping, and the factor the look's sun strength
// is multiplied by.
struct TwilightCase {
    double elevation;
    double storedElevation;
    double factor;
};

class TwilightTest : public ResolveFrameTest, public testing::WithParamInterface<TwilightCase> {};

TEST_P(TwilightTest, TheSunNeverLightsFromBelowFourDegrees) {
    UserParams u = orbit();
    u.look = 3;
    u.sunMode = 1;
    u.sunAzimuth = 250.0;
    u.sunElevation = GetParam().elevation;
    const FrameSettings f = resolve(u);
    EXPECT_EQ(f.sunElevation, GetParam().storedElevation);
    EXPECT_EQ(f.sunAzimuth, 250.0);
    // "Ton" lights with 0.8.
    EXPECT_NEAR(f.sunStrength, GetParam().factor * double(0.8f), 1e-12);
    expectVec(f.sunDir, ql3d::sunFromAngles(250.0, GetParam().storedElevation), 1e-15);
}

// The stored elevation is held within 4..90. Below 4 degrees the strength factor falls: 2 → 10/12,
// −5 → 0.25, and from −10 down it stays at 0.15.
INSTANTIATE_TEST_SUITE_P(Elevations, TwilightTest,
                         testing::Values(TwilightCase{30.0, 30.0, 1.0}, TwilightCase{4.0, 4.0, 1.0},
                                         TwilightCase{2.0, 4.0, 10.0 / 12.0},
                                         TwilightCase{-5.0, 4.0, 0.25},
                                         TwilightCase{-10.0, 4.0, 0.15},
                                         TwilightCase{-30.0, 4.0, 0.15},
                                         TwilightCase{120.0, 90.0, 1.0}));

TEST_F(ResolveFrameTest, DateSunAtThePackageCentre) {
    scenetest::TestPackage p(500, 500);
    p.get().frame.lon0 = 13.4;
    p.get().frame.lat0 = 52.5;
    const auto scene = p.build();
    UserParams u = orbit();
    // Mode 0 takes the sun from the date at the package frame's longitude and latitude.
    u.sunMode = 0;
    u.sunMonth = 6;
    u.sunDay = 21;
    u.sunTime = 13.0;
    u.sunUtcOffset = 2.0;
    FrameSettings f = ql3d::resolveFrame(u, *scene, nullptr, 10, 10);
    double elevation = 0.0;
    double azimuth = 0.0;
    // The expected direction is computed for 2026; with tolerance 0 this holds only if
    // resolveFrame uses that year and the same function.
    const Vec3 d = ql3d::sunFromDate(2026, 6, 21, 13.0, 2.0, 13.4, 52.5, &elevation, &azimuth);
    expectVec(f.sunDir, d, 0.0);
    EXPECT_EQ(f.sunElevation, elevation);
    EXPECT_EQ(f.sunAzimuth, azimuth);
    EXPECT_GT(elevation, 55.0);
    EXPECT_EQ(f.sunStrength, double(0.45f));  // "Hell"

    // Month and day are clamped into the calendar.
    u.sunMonth = 14;
    u.sunDay = 40;
    f = ql3d::resolveFrame(u, *scene, nullptr, 10, 10);
    // Month 14 is held at 12 and day 40 at 31.
    expectVec(f.sunDir, ql3d::sunFromDate(2026, 12, 31, 13.0, 2.0, 13.4, 52.5), 0.0);
}

TEST_F(ResolveFrameTest, MatricesOfTheCamera) {
    const auto r = frametest::route({{-300.0, -200.0, 0.0}, {250.0, 300.0, 0.0}});
    // Every camera mode, with and without roll, at low, middle and straight-down pitch, along a
    // diagonal route at 40% progress.
    for (const int mode : {0, 1, 2, 3}) {
        for (const double roll : {0.0, 25.0}) {
            for (const double pitch : {8.0, 47.0, 90.0}) {
                UserParams u = orbit();
                u.cameraMode = mode;
                u.camPitch = pitch;
                u.camRoll = roll;
                u.camHeading = 200.0;
                u.camEast = 50.0;
                u.routeProgress = 0.4;
                const FrameSettings f = resolve(u, r.get(), 1280, 720);
                const double aspect = 1280.0 / 720.0;

                // The view's rows are an orthonormal basis.
                const Vec3 right{f.view.at(0, 0), f.view.at(0, 1), f.view.at(0, 2)};
                const Vec3 up{f.view.at(1, 0), f.view.at(1, 1), f.view.at(1, 2)};
                const Vec3 back{f.view.at(2, 0), f.view.at(2, 1), f.view.at(2, 2)};
                for (const Vec3& v : {right, up, back}) EXPECT_NEAR(ql3d::length(v), 1.0, 1e-12);
                EXPECT_NEAR(ql3d::dot(right, up), 0.0, 1e-12);
                EXPECT_NEAR(ql3d::dot(right, back), 0.0, 1e-12);
                EXPECT_NEAR(ql3d::dot(up, back), 0.0, 1e-12);
                EXPECT_EQ(f.view.at(3, 3), 1.0);

                // The target is in the middle; the near plane at depth 1, the far plane at 0.
                const auto centre = project(f, f.target);
                EXPECT_NEAR(centre.x, 0.0, 1e-9);
                EXPECT_NEAR(centre.y, 0.0, 1e-9);
                const Vec3 forward = ql3d::normalise(f.target - f.eye);
                EXPECT_NEAR(project(f, f.eye + forward * f.nearPlane).depth, 1.0, 1e-9);
                EXPECT_NEAR(project(f, f.eye + forward * f.farPlane).depth, 0.0, 1e-9);
                // viewProj must equal projection × view element for element, not merely within a
                // tolerance.
                EXPECT_EQ(f.viewProj.m, ql3d::multiply(f.projection, f.view).m);

                // The sky ray through a pixel projects back onto that pixel.
                for (const auto& [x, y] :
                     {std::pair{0.0, 0.0}, std::pair{1.0, -1.0}, std::pair{-0.3, 0.8}}) {
                    // skyRay maps a point in normalised device coordinates to a world direction
                    // with w 1; 100 m along it from the eye must project back onto the same x and
                    // y.
                    const auto ray = ql3d::transformPoint(f.skyRay, {x, y, 0.0});
                    EXPECT_EQ(ray[3], 1.0);
                    const Vec3 dir{ray[0], ray[1], ray[2]};
                    const auto p = project(f, f.eye + dir * 100.0);
                    EXPECT_NEAR(p.x, x, 1e-9);
                    EXPECT_NEAR(p.y, y, 1e-9);
                }
                const auto along = ql3d::transformPoint(f.skyRay, {1.0, 0.0, 0.0});
                // At x 1 on the centre row the ray has a unit forward part and a sideways part of
                // aspect · tan(fov/2), so it is not normalised and its length is their hypotenuse.
                EXPECT_NEAR(ql3d::length({along[0], along[1], along[2]}),
                            std::hypot(1.0, aspect * std::tan(f.fov / 2.0)), 1e-12);
            }
        }
    }
}

TEST_F(ResolveFrameTest, HeadDirectionInTheWorldAndOnScreen) {
    const auto r = frametest::route({{0.0, -500.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 500.0, 100.0}});
    UserParams u = orbit();
    u.camPitch = 90.0;
    u.routeProgress = 0.25;
    u.routeRamp = 0.0;
    // Pitch 90 and heading 0 look straight down with north up on screen. At progress 0.25 the head
    // is at y −250, moving north, so it points up on screen (0, 1).
    FrameSettings f = resolve(u, r.get());
    expectVec(f.headDirection, {0.0, 1.0, 0.0}, 1e-12);
    EXPECT_NEAR(f.headScreenDir[0], 0.0, 1e-9);
    EXPECT_NEAR(f.headScreenDir[1], 1.0, 1e-9);

    // Looking east from straight above, north is to the left.
    u.camHeading = 90.0;
    f = resolve(u, r.get());
    EXPECT_NEAR(f.headScreenDir[0], -1.0, 1e-9);
    EXPECT_NEAR(f.headScreenDir[1], 0.0, 1e-9);

    // Climbing 1 in 5 with the terrain doubled: 2 in 5.
    u.routeProgress = 0.75;
    u.terrainExaggeration = 2.0;
    f = resolve(u, r.get());
    expectVec(f.headDirection, ql3d::normalise({0.0, 5.0, 2.0}), 1e-12);
    // Three quarters along lands at y 250, half way up the second leg, where the route is 50 m
    // high.
    expectVec(f.headPosition, {0.0, 250.0, 2.0 * 50.0 + 1.0}, 1e-9);

    // A route shorter than the 30 m chord still gets a direction.
    const auto shortRoute = frametest::route({{0.0, 0.0, 0.0}, {-6.0, 0.0, 0.0}});
    f = resolve(u, shortRoute.get());
    expectVec(f.headDirection, {-1.0, 0.0, 0.0}, 1e-12);
}

}  // namespace
