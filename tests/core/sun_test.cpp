#include "ql/sun.hpp"

#include <climits>
#include <cmath>

#include <gtest/gtest.h>

namespace {

struct SunCase {
    int year, month, day;
    double hour;
    double lon, lat;  // degrees
    double tolerance;
};

// Reference values from the NOAA solar calculator formulas (apparent longitude with nutation and
// aberration, equation of time); the simpler formulas used here agree to about 0.01 degrees.
const SunCase kNoaa[] = {
    {2000, 1, 1, 12.0, 0.8253, -23.0325, 0.02},
    {2024, 3, 20, 3.1, 135.3502, 0.0005, 0.02},      // March equinox
    {2024, 6, 20, 20.85, -132.3031, 23.4386, 0.02},  // June solstice
    {2024, 6, 21, 12.0, 0.4812, 23.4372, 0.02},
    {2024, 9, 22, 12.7333, -12.8604, -0.0018, 0.02},  // September equinox
    {2024, 12, 21, 9.333, 39.5717, -23.4386, 0.02},   // December solstice
    {2024, 12, 21, 0.0, 179.5185, -23.4380, 0.02},
};

TEST(SubsolarPoint, MatchesAnIndependentSolarModel) {
    for (const SunCase& c : kNoaa) {
        SCOPED_TRACE(testing::Message()
                     << c.year << "-" << c.month << "-" << c.day << " " << c.hour);
        const ql::Point p = ql::subsolarPoint(c.year, c.month, c.day, c.hour);
        EXPECT_NEAR(p.lon, c.lon, c.tolerance);
        EXPECT_NEAR(p.lat, c.lat, c.tolerance);
    }
}

TEST(SubsolarPoint, KnownDates) {
    const ql::Point newYear2000 = ql::subsolarPoint(2000, 1, 1, 12.0);
    EXPECT_NEAR(newYear2000.lon, 0.83, 0.005);
    EXPECT_NEAR(newYear2000.lat, -23.03, 0.005);

    const ql::Point solstice = ql::subsolarPoint(2024, 6, 21, 12.0);
    EXPECT_NEAR(solstice.lon, 0.48, 0.005);
    EXPECT_NEAR(solstice.lat, 23.43, 0.005);

    EXPECT_NEAR(ql::subsolarPoint(2024, 3, 20, 3.1).lat, 0.0, 0.01);
}

TEST(SubsolarPoint, DayBoundariesJoinUp) {
    // Midnight reached from the day before equals midnight of the next day, across a month
    // (and the January/February shift of the calendar arithmetic) and a year.
    struct Join {
        int y1, m1, d1, y2, m2, d2;
    };
    const Join joins[] = {{2024, 2, 29, 2024, 3, 1},
                          {2023, 12, 31, 2024, 1, 1},
                          {2024, 6, 21, 2024, 6, 22},
                          {1999, 12, 31, 2000, 1, 1}};
    for (const Join& j : joins) {
        const ql::Point late = ql::subsolarPoint(j.y1, j.m1, j.d1, 24.0);
        const ql::Point early = ql::subsolarPoint(j.y2, j.m2, j.d2, 0.0);
        EXPECT_NEAR(late.lon, early.lon, 1e-9) << j.y2 << "-" << j.m2;
        EXPECT_NEAR(late.lat, early.lat, 1e-9) << j.y2 << "-" << j.m2;
    }
}

TEST(SubsolarPoint, MovesWestAboutFifteenDegreesAnHourWithinRange) {
    ql::Point previous = ql::subsolarPoint(2024, 9, 1, 0.0);
    for (int step = 1; step <= 48; ++step) {
        const ql::Point p = ql::subsolarPoint(2024, 9, 1, step * 0.5);
        EXPECT_GE(p.lon, -180.0);
        EXPECT_LT(p.lon, 180.0);
        double moved = p.lon - previous.lon;
        if (moved > 180.0) moved -= 360.0;
        EXPECT_NEAR(moved, -7.5, 0.05) << step;
        previous = p;
    }
}

TEST(SubsolarPoint, ExtremeDatesStayInRange) {
    const int dates[][3] = {{INT_MAX, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MIN}, {0, 0, 0}};
    for (const auto& d : dates) {
        const ql::Point p = ql::subsolarPoint(d[0], d[1], d[2], 12.0);
        EXPECT_GE(p.lon, -180.0);
        EXPECT_LT(p.lon, 180.0);
        EXPECT_LE(std::fabs(p.lat), 90.0);
    }
}

}  // namespace
