/*
 * Checks Projector's pixel geometry against hand-computed values. A View sets the projection,
 * anchor, zoom, size, rotation, offset and tilt, and Projector derives pixelsPerDegree,
 * globeRadius, centerX, centerY and cameraDistance from it. project maps longitude and latitude to
 * pixels and reports visibility. The tests show that project is planeOffset followed by place, and
 * that unplace runs place backwards. projectClamped pulls hidden globe points onto the horizon,
 * and projectElevated adds a height. visibleLonRange, depthAt and unwrapLon cover the visible
 * area, tilt depth and the antimeridian.
 */
#include "ql/projector.hpp"
#include "ql/view.hpp"
#include "ql/web_mercator.hpp"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using ql::Projector;
using ql::View;

constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// 360 pixels wide at zoom 1: one pixel per degree; the anchor at (180, 50).
View flatView(uint32_t projection, double lon = 10.0, double lat = 20.0) {
    View v;
    // The cases below use 0 as plate carrée, 1 as Web Mercator and 2 as the globe, and they expect
    // any other value to draw as plate carrée.
    v.projection = projection;
    v.centerLon = lon;
    v.centerLat = lat;
    v.zoom = 1.0;
    v.width = 360;
    v.height = 100;
    return v;
}

View globeView(double lon, double lat) {
    // A height of 200 gives a radius of 0.45 × 200 = 90, the same 0.45 factor that a 1 × 1 view
    // reports.
    View v = flatView(2, lon, lat);
    v.height = 200;  // radius 90
    return v;
}

// Gathers project's two out-parameters and its return flag in one value, so that cases can compare
// them directly.
struct Pixel {
    double x = 0.0;
    double y = 0.0;
    bool visible = false;
};

Pixel project(const Projector& p, double lon, double lat) {
    Pixel px;
    px.visible = p.project(lon, lat, px.x, px.y);
    return px;
}

TEST(Projector, ViewWithoutSizeStillProjects) {
    // A width or height of 0 or below acts as 1 pixel: 1/360 pixels per degree at zoom 1, the
    // anchor at 0.5, radius 0.45 and the camera 1.6 away. Longitude 370 lies 360 degrees east of
    // the centre 10, so x = 0.5 + 360/360 = 1.5, which shows that project does not wrap it.
    for (int32_t size : {0, -5}) {
        View v = flatView(0);
        v.width = size;
        v.height = size;
        const Projector p(v);
        EXPECT_DOUBLE_EQ(p.pixelsPerDegree, 1.0 / 360.0);
        EXPECT_DOUBLE_EQ(p.globeRadius, 0.45);
        EXPECT_DOUBLE_EQ(p.centerX, 0.5);
        EXPECT_DOUBLE_EQ(p.centerY, 0.5);
        EXPECT_DOUBLE_EQ(p.cameraDistance, 1.6);
        const Pixel px = project(p, 370.0, 20.0);
        EXPECT_TRUE(px.visible);
        EXPECT_DOUBLE_EQ(px.x, 1.5);
        EXPECT_DOUBLE_EQ(px.y, 0.5);
    }
}

TEST(Projector, FlatProjectionsMapDegreesToPixels) {
    struct Case {
        const char* what;
        uint32_t projection;
        double offsetX, rotation;
        double lon, lat;
        double x, y;
    };
    // Mercator y grows northward while pixel rows grow downward, so 10 degrees north moves up by
    // the difference of the two Mercator values rather than by 10.
    const double mercNorth = ql::webMercatorY(30.0) - ql::webMercatorY(20.0);
    const std::vector<Case> cases = {
        {"anchor", 0, 0.0, 0.0, 10.0, 20.0, 180.0, 50.0},
        {"10 degrees east", 0, 0.0, 0.0, 20.0, 20.0, 190.0, 50.0},
        {"10 degrees north", 0, 0.0, 0.0, 10.0, 30.0, 180.0, 40.0},
        {"unknown projection as plate carree", 7, 0.0, 0.0, 10.0, 30.0, 180.0, 40.0},
        {"anchor shifted a quarter right", 0, 0.25, 0.0, 20.0, 20.0, 280.0, 50.0},
        {"turned 90 degrees: east goes down", 0, 0.0, 90.0, 20.0, 20.0, 180.0, 60.0},
        {"Mercator east", 1, 0.0, 0.0, 20.0, 20.0, 190.0, 50.0},
        {"Mercator north", 1, 0.0, 0.0, 10.0, 30.0, 180.0, 50.0 - mercNorth},
    };
    // offsetX moves the anchor by a fraction of the width: 0.25 × 360 = 90, so 10 degrees east
    // lands at 180 + 90 + 10 = 280. A rotation of 90 turns east into screen-down, which gives y =
    // 50 + 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        View v = flatView(c.projection);
        v.offsetX = c.offsetX;
        v.rotation = c.rotation;
        const Pixel px = project(Projector(v), c.lon, c.lat);
        EXPECT_TRUE(px.visible);
        EXPECT_NEAR(px.x, c.x, 1e-9);
        EXPECT_NEAR(px.y, c.y, 1e-9);
    }
}

TEST(Projector, WebMercatorYMatchesItsInverseAndClampsAtTheLimit) {
    // webMercatorY returns Mercator y in degrees. 45 north gives about 50.499, and the latitude
    // limit maps to 180, so the Mercator square is as tall as it is wide.
    EXPECT_NEAR(ql::webMercatorY(0.0), 0.0, 1e-12);
    EXPECT_NEAR(ql::webMercatorY(45.0), 50.498986710526, 1e-9);
    EXPECT_NEAR(ql::webMercatorY(ql::kWebMercatorMaxLat), 180.0, 1e-6);
    // Each latitude inside the limit must come back through the inverse atan(sinh(y)) to within
    // 1e-9 degrees.
    for (double lat : {-85.0, -45.0, -1e-3, 12.5, 60.0, 85.05}) {
        const double back = std::atan(std::sinh(ql::webMercatorY(lat) * kRad)) / kRad;
        EXPECT_NEAR(back, lat, 1e-9) << lat;
    }
    const Projector p(flatView(1, 0.0, 0.0));
    const Pixel limitN = project(p, 0.0, ql::kWebMercatorMaxLat);
    const Pixel limitS = project(p, 0.0, -ql::kWebMercatorMaxLat);
    // Every latitude past the limit, up to infinity, must give exactly the limit's row on its
    // side, never a larger or non-finite one.
    for (double lat : {86.0, 90.0, 1e9, kInf}) {
        EXPECT_EQ(project(p, 0.0, lat).y, limitN.y) << lat;
        EXPECT_EQ(project(p, 0.0, -lat).y, limitS.y) << lat;
    }
}

TEST(Projector, GlobeShowsOneHemisphere) {
    struct Case {
        const char* what;
        double centerLon, centerLat, lon, lat;
        bool visible;
        double x, y;  // relative to the anchor; radius 90
    };
    // r45 is 90 × sin 45°, the pixel distance of a point 45 degrees from the view centre along a
    // meridian.
    const double r45 = 90.0 * std::sqrt(0.5);
    // Orthographic positions: x = R·cosφ·sinΔλ and y = −R(cosφ0·sinφ − sinφ0·cosφ·cosΔλ). Hidden
    // points still get this back-side position, so 120 degrees east reports x = 90·sin 120°. A
    // point exactly on the horizon counts as visible.
    const std::vector<Case> cases = {
        {"centre", 10.0, 0.0, 10.0, 0.0, true, 0.0, 0.0},
        {"90 degrees east, on the horizon", 10.0, 0.0, 100.0, 0.0, true, 90.0, 0.0},
        {"north pole", 10.0, 0.0, 0.0, 90.0, true, 0.0, -90.0},
        {"45 north seen from the equator", 0.0, 0.0, 0.0, 45.0, true, 0.0, -r45},
        {"120 degrees east, hidden", 10.0, 0.0, 130.0, 0.0, false, 90.0 * std::sin(120.0 * kRad),
         0.0},
        {"south pole seen from 45 north", 0.0, 45.0, 0.0, -90.0, false, 0.0, r45},
        {"equator at the far meridian from 45 north", 0.0, 45.0, 180.0, 0.0, false, 0.0, -r45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Projector p(globeView(c.centerLon, c.centerLat));
        EXPECT_DOUBLE_EQ(p.globeRadius, 90.0);
        const Pixel px = project(p, c.lon, c.lat);
        EXPECT_EQ(px.visible, c.visible);
        EXPECT_NEAR(px.x - p.centerX, c.x, 1e-9);
        EXPECT_NEAR(px.y - p.centerY, c.y, 1e-9);
    }
}

TEST(Projector, ClampedGlobePutsHiddenPointsOnTheHorizon) {
    const Projector p(globeView(10.0, 30.0));
    Pixel px;
    // The antipode projects onto the anchor itself, so it has no direction of its own.
    EXPECT_FALSE(p.projectClamped(-170.0, -30.0, px.x, px.y));
    // With no direction to follow, the antipode is put one radius (90) to the right of the anchor
    // and reported as false.
    EXPECT_DOUBLE_EQ(px.x, p.centerX + 90.0);
    EXPECT_DOUBLE_EQ(px.y, p.centerY);

    // A hidden point keeps the direction of its raw back-side position from the anchor but is
    // pushed out to exactly radius 90.
    const Pixel raw = project(p, 140.0, 0.0);
    ASSERT_FALSE(raw.visible);
    EXPECT_FALSE(p.projectClamped(140.0, 0.0, px.x, px.y));
    EXPECT_NEAR(std::hypot(px.x - p.centerX, px.y - p.centerY), 90.0, 1e-9);
    EXPECT_NEAR(std::atan2(px.y - p.centerY, px.x - p.centerX),
                std::atan2(raw.y - p.centerY, raw.x - p.centerX), 1e-12);

    // Visible points and flat projections are left alone.
    const Pixel seen = project(p, 20.0, 35.0);
    EXPECT_TRUE(p.projectClamped(20.0, 35.0, px.x, px.y));
    EXPECT_EQ(px.x, seen.x);
    EXPECT_EQ(px.y, seen.y);
    // On a flat projection projectClamped returns true and the unclamped position: −170 is 180
    // degrees west of the centre 10, so x = 180 − 180 = 0.
    const Projector flat(flatView(0));
    EXPECT_TRUE(flat.projectClamped(-170.0, -30.0, px.x, px.y));
    EXPECT_DOUBLE_EQ(px.x, 180.0 - 180.0);
}

TEST(Projector, ClampedTiltedGlobeKeepsHiddenPointsOnTheTiltedHorizon) {
    View v = globeView(10.0, 30.0);
    v.rotation = 25.0;
    v.tiltX = 0.5;
    const Projector p(v);
    // A tiltX of 0.5 switches on perspective, so this test runs the tilted path, where place is
    // more than a shift.
    ASSERT_TRUE(p.perspective);
    // The horizon point in the same direction of the flat plane, placed like any other.
    const double hidden[][2] = {{140.0, 0.0}, {-100.0, 20.0}, {10.0, -75.0}};
    for (const auto& lonLat : hidden) {
        ASSERT_FALSE(project(p, lonLat[0], lonLat[1]).visible);
        Pixel px;
        EXPECT_FALSE(p.projectClamped(lonLat[0], lonLat[1], px.x, px.y));
        // a and b are the orthographic plane offsets for radius 90 around the centre (10, 30).
        // Scaling (a, b) to length 90 gives the rim point in the same direction.
        const double dLambda = (lonLat[0] - 10.0) * kRad;
        const double phi = lonLat[1] * kRad;
        const double a = 90.0 * std::cos(phi) * std::sin(dLambda);
        const double b = -90.0 * (std::cos(30.0 * kRad) * std::sin(phi) -
                                  std::sin(30.0 * kRad) * std::cos(phi) * std::cos(dLambda));
        const double length = std::hypot(a, b);
        Pixel rim;
        p.place(a / length * 90.0, b / length * 90.0, rim.x, rim.y);
        EXPECT_NEAR(px.x, rim.x, 1e-9);
        EXPECT_NEAR(px.y, rim.y, 1e-9);
    }
}

TEST(Projector, TinyTiltGivesExactlyTheUntiltedResult) {
    const double below = 0.9e-6 / (65.0 * kRad);  // just under 1e-6 rad after scaling
    struct Case {
        double tiltX, tiltY;
    };
    // Tilts whose scaled size stays under 1e-6 radians, and NaN tilts, must leave perspective off
    // and give bit-for-bit the same pixels as no tilt, on all three projections. A scaled size of
    // 1.1e-6 switches perspective on.
    for (const Case& c : std::vector<Case>{{0.0, 0.0}, {below, 0.0}, {0.0, -below}, {kNaN, 0.0}}) {
        // Tilt values are scaled by 65 degrees in radians, so a tilt of 1 leans the map by 65
        // degrees, as the horizon and depth-floor checks below assume.
        for (uint32_t projection : {0u, 1u, 2u}) {
            View v = flatView(projection);
            v.rotation = 30.0;
            const Projector flat(v);
            v.tiltX = c.tiltX;
            v.tiltY = c.tiltY;
            const Projector tilted(v);
            EXPECT_FALSE(tilted.perspective);
            const Pixel a = project(flat, 25.0, 31.0);
            const Pixel b = project(tilted, 25.0, 31.0);
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
        }
    }
    View v = flatView(0);
    v.tiltY = 1.1e-6 / (65.0 * kRad);
    EXPECT_TRUE(Projector(v).perspective);
}

TEST(Projector, TiltMakesTheFarSideRecede) {
    View v = flatView(0, 0.0, 0.0);
    v.tiltX = 0.5;
    const Projector backward(v);
    const Pixel north = project(backward, 0.0, 10.0);
    const Pixel south = project(backward, 0.0, -10.0);
    // A positive tiltX leans the north away, so 10 degrees north lands nearer the anchor than 10
    // degrees south does, and it stays on the anchor's column.
    EXPECT_LT(backward.centerY - north.y, south.y - backward.centerY);
    EXPECT_NEAR(north.x, backward.centerX, 1e-9);

    v.tiltX = 0.0;
    v.tiltY = 0.5;
    const Projector sideways(v);
    const Pixel east = project(sideways, 10.0, 0.0);
    const Pixel west = project(sideways, -10.0, 0.0);
    // A positive tiltY leans the east away, so the east side shrinks towards the anchor in the
    // same way.
    EXPECT_LT(east.x - sideways.centerX, sideways.centerX - west.x);

    // A point far in front of the camera is held at the depth floor: scale 1 / 0.15.
    v.tiltX = 1.0;
    v.tiltY = 0.0;
    const Projector steep(v);
    double x = 0.0;
    double y = 0.0;
    steep.place(0.0, 10000.0, x, y);
    // Along the tilted axis the offset shrinks by cos 65°, and the depth floor caps the divisor at
    // 0.15. So 10000 becomes 10000·cos 65°/0.15 pixels below the anchor, with x unchanged.
    EXPECT_NEAR(y - steep.centerY, 10000.0 * std::cos(65.0 * kRad) / 0.15, 1e-6);
    EXPECT_NEAR(x, steep.centerX, 1e-9);
}

TEST(Projector, PlaceIsTheLastStageOfProject) {
    View v = flatView(0, 5.0, 5.0);
    v.rotation = 40.0;
    v.tiltX = 0.3;
    v.tiltY = -0.2;
    v.offsetY = -0.1;
    const Projector p(v);
    for (double lon : {-20.0, 5.0, 17.5}) {
        for (double lat : {-8.0, 5.0, 44.0}) {
            double x = 0.0;
            double y = 0.0;
            // planeOffset is (Δlon·ppd, −Δlat·ppd) from the centre (5, 5), untouched by rotation,
            // tilt or offset. Passing it to place must reproduce project exactly, not just nearly.
            p.place((lon - 5.0) * p.pixelsPerDegree, -(lat - 5.0) * p.pixelsPerDegree, x, y);
            const Pixel px = project(p, lon, lat);
            EXPECT_EQ(px.x, x);
            EXPECT_EQ(px.y, y);
            double a = 0.0;
            double b = 0.0;
            // For plate carrée planeOffset succeeds for every point tested. Its b is negative
            // north of the centre, matching pixel rows that grow downward.
            EXPECT_TRUE(p.planeOffset(lon, lat, a, b));
            EXPECT_EQ(a, (lon - 5.0) * p.pixelsPerDegree);
            EXPECT_EQ(b, -(lat - 5.0) * p.pixelsPerDegree);
        }
    }
}

// Run backwards, place gives the map-plane offset back: untilted, tilted either way, turned
// and moved, far out towards the horizon and on the near side where the depth floor holds the
// scale.
TEST(Projector, UnplaceUndoesPlace) {
    struct Case {
        const char* what;
        double rotation, tiltX, tiltY, offsetX, offsetY;
    };
    const std::vector<Case> cases = {
        {"untilted, turned and moved", 30.0, 0.0, 0.0, 0.2, -0.1},
        {"tilted back", 0.0, 0.5, 0.0, 0.0, 0.0},
        {"steep, turned and moved", 45.0, 1.0, 0.0, 0.3, 0.5},
        {"tilted both ways", -30.0, 0.4, 0.7, -0.2, 0.3},
        {"lower part receding", 150.0, -0.9, 0.0, 0.0, -0.45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        View v = flatView(0, 5.0, 5.0);
        v.rotation = c.rotation;
        v.tiltX = c.tiltX;
        v.tiltY = c.tiltY;
        v.offsetX = c.offsetX;
        v.offsetY = c.offsetY;
        const Projector p(v);
        for (double a : {-3000.0, -200.0, -7.5, 0.0, 40.0, 900.0}) {
            for (double b : {-3000.0, -150.0, 0.0, 12.5, 300.0, 5000.0}) {
                double x = 0.0;
                double y = 0.0;
                p.place(a, b, x, y);
                // The outputs start as NaN, so a success that wrote nothing fails the comparison.
                double backA = kNaN;
                double backB = kNaN;
                ASSERT_TRUE(p.unplace(x, y, backA, backB)) << a << ", " << b;
                // The tolerance grows with the offset size: at (−3000, 5000) it is 1e-9 × 8001,
                // about 8e-6 pixels.
                const double tolerance = 1e-9 * (1.0 + std::fabs(a) + std::fabs(b));
                EXPECT_NEAR(backA, a, tolerance) << a << ", " << b;
                EXPECT_NEAR(backB, b, tolerance) << a << ", " << b;
            }
        }
    }
}

// A tilted view shows ground only below its horizon, where the ground infinitely far away
// recedes to; elsewhere unplace leaves its outputs alone.
TEST(Projector, UnplaceFindsNoGroundAtOrBeyondTheHorizon) {
    View v = flatView(0, 0.0, 0.0);
    v.tiltX = 1.0;
    const Projector p(v);
    // With tiltX 1 the map leans 65 degrees, and ground at infinite distance converges on the row
    // cameraDistance/tan 65° above the anchor.
    const double horizon = p.centerY - p.cameraDistance / std::tan(65.0 * kRad);
    double a = 7.0;
    double b = 8.0;
    // Rows at or above that horizon find no ground, and neither do non-finite pixel coordinates on
    // tilted or flat views. a and b must still hold 7 and 8 after all four failures.
    EXPECT_FALSE(p.unplace(p.centerX, horizon - 0.01, a, b));
    EXPECT_FALSE(p.unplace(p.centerX + 50.0, horizon - 30.0, a, b));
    EXPECT_FALSE(p.unplace(kNaN, p.centerY, a, b));
    EXPECT_FALSE(Projector(flatView(0)).unplace(kInf, 0.0, a, b));
    EXPECT_EQ(a, 7.0);
    EXPECT_EQ(b, 8.0);
    // Just below the horizon, the ground point lies very far north but still straight ahead of the
    // anchor's column.
    ASSERT_TRUE(p.unplace(p.centerX, horizon + 0.01, a, b));
    EXPECT_LT(b, -1e5);  // far north
    EXPECT_NEAR(a, 0.0, 1e-6);

    // Seen edge-on or with a tilt of no size, the plane gives finite offsets or none.
    for (const double tiltX : {90.0 / 65.0, 1e9, -1e300}) {
        v.tiltX = tiltX;
        const Projector edge(v);
        for (double x : {0.0, 180.0, 360.0}) {
            for (double y : {0.0, 50.0, 100.0}) {
                if (edge.unplace(x, y, a, b)) {
                    EXPECT_TRUE(std::isfinite(a) && std::isfinite(b)) << tiltX;
                }
            }
        }
    }
}

TEST(Projector, UnwrapLonPicksTheCopyNearTheReference) {
    struct Case {
        double lon, ref, expected;
    };
    // unwrapLon adds whole turns to put lon in [ref − 180, ref + 180). So 190 near 0 becomes −170,
    // 180 near 0 becomes −180 because the upper end is open, 725 becomes 5, and −179.5 near 179
    // becomes 180.5. An infinite lon yields NaN.
    const std::vector<Case> cases = {
        {190.0, 0.0, -170.0},    {-180.0, 0.0, -180.0},  {180.0, 0.0, -180.0},
        {179.9, 0.0, 179.9},     {725.0, 0.0, 5.0},      {-179.5, 179.0, 180.5},
        {179.5, -179.0, -180.5}, {-190.0, 170.0, 170.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(Projector::unwrapLon(c.lon, c.ref), c.expected)
            << c.lon << " around " << c.ref;
    }
    EXPECT_TRUE(std::isnan(Projector::unwrapLon(kInf, 0.0)));
}

TEST(Projector, FarSideOfTheAntimeridianDrawsNextToIt) {
    // Centred at 179.5, −179.5 unwraps to 180.5, one degree and so one pixel east of the anchor
    // rather than almost a world away. The visible range likewise runs past 180 instead of
    // wrapping.
    const Projector p(flatView(1, 179.5, 0.0));
    const Pixel near = project(p, Projector::unwrapLon(-179.5, 179.5), 0.0);
    EXPECT_NEAR(near.x - p.centerX, 1.0, 1e-9);
    double lo = 0.0;
    double hi = 0.0;
    p.visibleLonRange(lo, hi);
    EXPECT_GT(hi, 180.0);
}

TEST(Projector, VisibleLonRange) {
    struct Case {
        const char* what;
        uint32_t projection;
        double zoom, tiltX;
        int32_t width;
        double lo, hi;
    };
    // The range is the centre 10 ± half the width divided by pixelsPerDegree. At zoom 2, 360
    // pixels give 2 per degree and ±90, so −80 to 100; Mercator at zoom 4 over 720 pixels gives 8
    // per degree and ±45. The tilted case divides by the 0.15 depth floor (90/0.15 = 600), the
    // globe spans ±180, and no width collapses the range to the centre.
    const std::vector<Case> cases = {
        {"zoom 2: half the world", 0, 2.0, 0.0, 360, -80.0, 100.0},
        {"Mercator", 1, 4.0, 0.0, 720, -35.0, 55.0},
        {"tilted: widened by the depth floor", 0, 2.0, 0.5, 360, 10.0 - 600.0, 10.0 + 600.0},
        {"globe: the whole circle", 2, 8.0, 0.0, 360, -170.0, 190.0},
        {"no width", 0, 1.0, 0.0, 0, 10.0, 10.0},
        {"no width and zoom 0", 0, 0.0, 0.0, 0, 10.0, 10.0},
        {"no width and zoom 0, tilted", 1, 0.0, 0.5, 0, 10.0, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        View v = flatView(c.projection);
        v.zoom = c.zoom;
        v.tiltX = c.tiltX;
        v.width = c.width;
        // Both outputs start as NaN, so a range that was never written fails.
        double lo = kNaN;
        double hi = kNaN;
        Projector(v).visibleLonRange(lo, hi);
        EXPECT_NEAR(lo, c.lo, 1e-9);
        EXPECT_NEAR(hi, c.hi, 1e-9);
    }
}

TEST(Projector, DepthAtGrowsTowardsTheEdgeOfATiltedRaster) {
    View v = flatView(0);
    v.tiltX = 0.4;
    const Projector tilted(v);
    // depthAt is 0 on the anchor row and grows away from it. 25 rows above the anchor, half the 50
    // rows to the edge of a 100-row view, gives 0.5, and 1000 rows below is capped at 1. A one-row
    // view and an untilted view give 0.
    EXPECT_DOUBLE_EQ(tilted.depthAt(tilted.centerY), 0.0);
    EXPECT_DOUBLE_EQ(tilted.depthAt(tilted.centerY - 25.0), 0.5);
    EXPECT_DOUBLE_EQ(tilted.depthAt(tilted.centerY + 1000.0), 1.0);
    v.height = 1;
    EXPECT_DOUBLE_EQ(Projector(v).depthAt(0.0), 0.0);
    v = flatView(0);
    EXPECT_DOUBLE_EQ(Projector(v).depthAt(0.0), 0.0);
}

// The −1 defaults show whether projectElevated wrote each output, including when it fails.
struct Elevated {
    bool ok = false;
    double x = -1.0;
    double y = -1.0;
    double depth = -1.0;
};

Elevated elevate(const Projector& p, double lon, double lat, double h) {
    Elevated e;
    e.ok = p.projectElevated(lon, lat, h, &e.x, &e.y, &e.depth);
    return e;
}

TEST(Projector, ElevatedAtGroundLevelIsTheGroundPosition) {
    // A height of 0 or −0 must give the exact ground pixel and a depth of exactly 0, both on a
    // globe and on each flat projection.
    for (uint32_t projection : {0u, 1u, 2u}) {
        for (double h : {0.0, -0.0}) {
            const Projector p(globeView(10.0, 20.0));
            View v = flatView(projection);
            const Projector flat(v);
            for (const Projector* q : {&p, &flat}) {
                const Elevated e = elevate(*q, 14.0, 23.0, h);
                const Pixel ground = project(*q, 14.0, 23.0);
                EXPECT_TRUE(e.ok);
                EXPECT_EQ(e.x, ground.x);
                EXPECT_EQ(e.y, ground.y);
                EXPECT_EQ(e.depth, 0.0);
            }
        }
    }
}

TEST(Projector, RaisedPointMovesAwayFromTheAnchor) {
    // One degree east at one pixel per degree; 1 degree of height is 1 pixel towards the
    // camera, which stands 160 pixels away.
    const Projector p(flatView(0, 0.0, 0.0));
    const Elevated e = elevate(p, 1.0, 0.0, 111319.49079327358);
    ASSERT_TRUE(e.ok);
    // One pixel nearer a camera 160 away scales the 1-pixel east offset by 160/(160 − 1). The
    // depth of −1 shows that movement towards the camera counts as negative.
    EXPECT_NEAR(e.x - p.centerX, 160.0 / 159.0, 1e-12);
    EXPECT_NEAR(e.y, p.centerY, 1e-12);
    EXPECT_NEAR(e.depth, -1.0, 1e-12);

    // Ten metres still push the point outward from the anchor on both axes and give a negative
    // depth.
    const Elevated ten = elevate(p, 3.0, -2.0, 10.0);
    ASSERT_TRUE(ten.ok);
    EXPECT_GT(ten.x - p.centerX, 3.0);
    EXPECT_GT(ten.y - p.centerY, 2.0);
    EXPECT_LT(ten.depth, 0.0);

    // South of the Mercator limit the scale of the limit holds.
    const Projector merc(flatView(1, 0.0, -80.0));
    // At 89 south the position equals the one at the limit, and the depth keeps the scale of the
    // limit.
    const Elevated limit = elevate(merc, 1.0, -ql::kWebMercatorMaxLat, 1000.0);
    const Elevated beyond = elevate(merc, 1.0, -89.0, 1000.0);
    ASSERT_TRUE(limit.ok);
    ASSERT_TRUE(beyond.ok);
    EXPECT_NEAR(beyond.x, limit.x, 1e-9);
    EXPECT_NEAR(beyond.y, limit.y, 1e-9);
    EXPECT_NEAR(beyond.depth, -1000.0 / 9603.169383756283, 1e-9);

    // Tilted back, a raised point is drawn above its ground position.
    View v = flatView(0, 0.0, 0.0);
    v.tiltX = 0.5;
    const Projector tilted(v);
    const Pixel ground = project(tilted, 0.0, 0.0);
    // With the north tilted away, a point raised 50 km is drawn higher on the screen than its
    // ground position.
    const Elevated up = elevate(tilted, 0.0, 0.0, 50000.0);
    ASSERT_TRUE(up.ok);
    EXPECT_LT(up.y, ground.y);
}

TEST(Projector, ElevatedRejectsWhatItCannotPlace) {
    const Projector flat(flatView(0, 0.0, 0.0));
    const Projector globe(globeView(0.0, 0.0));
    const Pixel ground = project(flat, 2.0, 3.0);
    struct Case {
        const char* what;
        const Projector* p;
        double lon, lat, h;
        bool atAnchor;  // else at the ground position
    };
    // Every failure sets depth to 0. Bad coordinates leave x and y at the anchor. A bad height, a
    // height past the depth floor, any height on the globe and a hidden globe point leave them at
    // the ground or back-side position.
    const std::vector<Case> cases = {
        {"negative height", &flat, 2.0, 3.0, -1.0, false},
        {"NaN height", &flat, 2.0, 3.0, kNaN, false},
        {"infinite height", &flat, 2.0, 3.0, kInf, false},
        {"beyond the depth floor", &flat, 2.0, 3.0, 1e12, false},
        {"NaN longitude", &flat, kNaN, 3.0, 0.0, true},
        {"infinite longitude", &flat, kInf, 3.0, 0.0, true},
        {"latitude above 90", &flat, 2.0, 90.5, 0.0, true},
        {"NaN latitude", &flat, 2.0, kNaN, 0.0, true},
        {"raised on the globe", &globe, 2.0, 3.0, 10.0, false},
        {"hidden on the globe", &globe, 170.0, 3.0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Elevated e = elevate(*c.p, c.lon, c.lat, c.h);
        EXPECT_FALSE(e.ok);
        EXPECT_EQ(e.depth, 0.0);
        if (c.atAnchor) {
            EXPECT_EQ(e.x, c.p->centerX);
            EXPECT_EQ(e.y, c.p->centerY);
        } else if (c.p == &flat) {
            EXPECT_EQ(e.x, ground.x);
            EXPECT_EQ(e.y, ground.y);
        } else {
            const Pixel g = project(*c.p, c.lon, c.lat);
            EXPECT_EQ(e.x, g.x);
            EXPECT_EQ(e.y, g.y);
        }
    }

    double x = 0.0;
    double depth = 5.0;
    // A null y makes the call fail and still sets depth to 0, while the depth pointer may be left
    // out altogether.
    EXPECT_FALSE(flat.projectElevated(2.0, 3.0, 0.0, &x, nullptr, &depth));
    EXPECT_EQ(depth, 0.0);
    EXPECT_TRUE(flat.projectElevated(2.0, 3.0, 0.0, &x, &x));

    // An anchor that is not finite is reported as 0.
    View v = flatView(0);
    // An infinite offsetX makes the anchor's x non-finite, so the failing NaN longitude reports x
    // as 0 instead. y keeps the finite anchor row, 50.
    v.offsetX = kInf;
    double y = 0.0;
    x = 7.0;
    EXPECT_FALSE(Projector(v).projectElevated(kNaN, 0.0, 0.0, &x, &y));
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 50.0);
}

}  // namespace
