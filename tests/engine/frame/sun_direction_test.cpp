/*
 * Tests sunFromAngles and sunFromDate, which give a unit vector towards the sun with x east, y
 * north and z up. Azimuth is a compass bearing, 0 north and 90 east, and elevation is measured
 * above the horizon. The date form can also report elevation and azimuth through optional
 * pointers. The date tests place the observer relative to ql::subsolarPoint, so each expected
 * value follows from geometry alone.
 */
#include "ql3d/frame/sun_direction.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ql/sun.hpp"
#include "ql3d/vec3_ops.hpp"

namespace {

using ql3d::Vec3;

TEST(SunFromAnglesTest, CompassAzimuthAndElevation) {
    struct Case {
        double azimuth;
        double elevation;
        Vec3 expected;
    };
    const double h = std::sqrt(0.5);
    // Azimuth 270 at 45°: west and up, each √0.5. At ±90° the azimuth has no effect.
    for (const Case& c : {Case{0.0, 0.0, {0.0, 1.0, 0.0}}, Case{90.0, 0.0, {1.0, 0.0, 0.0}},
                          Case{180.0, 0.0, {0.0, -1.0, 0.0}}, Case{270.0, 45.0, {-h, 0.0, h}},
                          Case{123.0, 90.0, {0.0, 0.0, 1.0}}, Case{45.0, -90.0, {0.0, 0.0, -1.0}}}) {
        const Vec3 d = ql3d::sunFromAngles(c.azimuth, c.elevation);
        EXPECT_NEAR(d.x, c.expected.x, 1e-12) << c.azimuth << " " << c.elevation;
        EXPECT_NEAR(d.y, c.expected.y, 1e-12) << c.azimuth << " " << c.elevation;
        EXPECT_NEAR(d.z, c.expected.z, 1e-12) << c.azimuth << " " << c.elevation;
        EXPECT_NEAR(ql3d::length(d), 1.0, 1e-12);
    }
}

TEST(SunFromDateTest, OverheadAtTheSubsolarPoint) {
    // 14:00 at UTC+2 is noon in UTC.
    const ql::Point sub = ql::subsolarPoint(2026, 6, 21, 12.0);
    double elevation = 0.0;
    double azimuth = -1.0;
    // At the subsolar point the sun is at the zenith; the azimuth must still fall within 0..360.
    const Vec3 d = ql3d::sunFromDate(2026, 6, 21, 14.0, 2.0, sub.lon, sub.lat, &elevation, &azimuth);
    EXPECT_NEAR(elevation, 90.0, 1e-5);
    EXPECT_NEAR(d.z, 1.0, 1e-12);
    EXPECT_GE(azimuth, 0.0);
    EXPECT_LT(azimuth, 360.0);

    // At the antipode the sun is at the nadir; the azimuth pointer is left out.
    ql3d::sunFromDate(2026, 6, 21, 14.0, 2.0, sub.lon - 180.0, -sub.lat, &elevation);
    EXPECT_NEAR(elevation, -90.0, 1e-5);
}

TEST(SunFromDateTest, NorthOfTheSubsolarPointTheSunStandsInTheSouth) {
    const ql::Point sub = ql::subsolarPoint(2026, 3, 1, 9.5);
    struct Case {
        double latitudeOffset;
        double azimuth;
    };
    // On the subsolar meridian, 30° north of the point the sun stands 60° high due south; 30°
    // south of it, due north. In both cases d has no east part.
    for (const Case c : {Case{30.0, 180.0}, Case{-30.0, 0.0}}) {
        double elevation = 0.0;
        double azimuth = 0.0;
        const Vec3 d = ql3d::sunFromDate(2026, 3, 1, 9.5, 0.0, sub.lon, sub.lat + c.latitudeOffset,
                                         &elevation, &azimuth);
        EXPECT_NEAR(elevation, 60.0, 1e-9);
        EXPECT_NEAR(azimuth, c.azimuth, 1e-6);
        EXPECT_NEAR(d.x, 0.0, 1e-9);
        EXPECT_NEAR(ql3d::length(d), 1.0, 1e-12);
    }
}

TEST(SunFromDateTest, TheSunRisesInTheEastAndSetsInTheWest) {
    // Ninety degrees of longitude west of the subsolar point it is sunrise.
    const ql::Point sub = ql::subsolarPoint(2026, 9, 22, 12.0);
    double elevation = 0.0;
    double azimuth = 0.0;
    ql3d::sunFromDate(2026, 9, 22, 12.0, 0.0, sub.lon - 90.0, 0.0, &elevation, &azimuth);
    EXPECT_NEAR(elevation, 0.0, 1e-9);
    // On the equator the sunrise azimuth is 90 minus the subsolar latitude, and the sunset azimuth
    // is 270 plus it.
    EXPECT_NEAR(azimuth, 90.0 - sub.lat, 1e-6);
    ql3d::sunFromDate(2026, 9, 22, 12.0, 0.0, sub.lon + 90.0, 0.0, &elevation, &azimuth);
    EXPECT_NEAR(elevation, 0.0, 1e-9);
    EXPECT_NEAR(azimuth, 270.0 + sub.lat, 1e-6);
}

}  // namespace
