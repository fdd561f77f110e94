/*
 * Tests rampProfile, which maps a progress fraction to a distance fraction with smooth ramps at
 * both ends. It also tests routeHeadDistance, which turns the route progress, easing, ramp share
 * and stop-at-stations flag from UserParams into metres along a RouteData. Routes come from
 * straightRoute: straight lines north with a point every 50 m and named stations. With stops on,
 * the progress is split over the legs between stations in proportion to their lengths, and each
 * leg gets its own ramp.
 */
#include "ql3d/frame/route_head.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ql3d/route/route_data.hpp"
#include "ql3d/user_params.hpp"

namespace {

using ql3d::rampProfile;

// A straight line north of the given length with a station at each named distance.
std::shared_ptr<const ql3d::RouteData> straightRoute(double length,
                                                     const std::vector<double>& stations) {
    std::vector<std::string> names;
    std::vector<ql3d::P2> positions;
    for (size_t i = 0; i < stations.size(); ++i) {
        names.push_back("S" + std::to_string(i));
        positions.push_back({0.0, stations[i]});
    }
    std::vector<ql3d::Vec3> points;
    // Points every 50 m below the length, then the exact end, so the last segment may be shorter
    // than 50 m.
    for (double y = 0.0; y < length; y += 50.0) points.push_back({0.0, y, 0.0});
    points.push_back({0.0, length, 0.0});
    return ql3d::RouteData::fromLocal(points, names, positions);
}

// Easing 0 leaves the progress unshaped, and ramp 0 by default makes the distance simply progress
// × length.
ql3d::UserParams progress(double p, double ramp = 0.0, bool stops = false) {
    ql3d::UserParams u;
    u.routeProgress = p;
    u.routeEasing = 0;
    u.routeRamp = ramp;
    u.routeStopAtStations = stops;
    return u;
}

TEST(RampProfileTest, ClosedValues) {
    EXPECT_DOUBLE_EQ(rampProfile(0.5, 0.2), 0.5);
    // Ramp share 0.2, half way into the start ramp: 0.2 × 1.25 × (0.125 − 0.03125) = 0.0234375,
    // where 1.25 is the top speed 1 / (1 − 0.2); the end ramp mirrors it as 1 minus that.
    EXPECT_DOUBLE_EQ(rampProfile(0.1, 0.2), 0.2 * 1.25 * (0.125 - 0.03125));
    EXPECT_DOUBLE_EQ(rampProfile(0.9, 0.2), 1.0 - 0.2 * 1.25 * (0.125 - 0.03125));
    EXPECT_DOUBLE_EQ(rampProfile(0.0, 0.3), 0.0);
    EXPECT_DOUBLE_EQ(rampProfile(1.0, 0.3), 1.0);
    // Without a ramp the fraction passes through; out of range it is clamped.
    EXPECT_DOUBLE_EQ(rampProfile(0.37, 0.0), 0.37);
    EXPECT_DOUBLE_EQ(rampProfile(-2.0, 0.2), 0.0);
    EXPECT_DOUBLE_EQ(rampProfile(3.0, 0.2), 1.0);
    EXPECT_DOUBLE_EQ(rampProfile(0.5, 0.9), 0.5);  // the ramp share is at most a half
    // NaN counts as the start.
    EXPECT_DOUBLE_EQ(rampProfile(std::nan(""), 0.2), 0.0);
}

TEST(RampProfileTest, ContinuousMonotonicWithContinuousSpeed) {
    for (const double r : {0.05, 0.2, 0.5}) {
        // Steps of 1e-4 across 0..1. The finite-difference speed must never make the value drop
        // and must change by less than 0.05 per step, so there is no kink where a ramp meets the
        // constant middle.
        const double step = 1e-4;
        double previous = rampProfile(0.0, r);
        double previousSpeed = 0.0;
        for (int i = 1; i <= 10000; ++i) {
            const double v = rampProfile(i * step, r);
            const double speed = (v - previous) / step;
            EXPECT_GE(v, previous) << r << " " << i;
            EXPECT_LT(std::fabs(speed - previousSpeed), 0.05) << r << " " << i;
            previous = v;
            previousSpeed = speed;
        }
        // The top speed is 1 / (1 - r), reached at the end of the ramp.
        EXPECT_NEAR(previousSpeed, 0.0, 0.01);
        // Central difference around 0.5, the middle of the constant-speed stretch.
        const double mid = (rampProfile(0.5 + step, r) - rampProfile(0.5 - step, r)) / (2 * step);
        EXPECT_NEAR(mid, 1.0 / (1.0 - r), 1e-6);
    }
}

TEST(RouteHeadDistanceTest, NoRouteOrNoLengthGivesZero) {
    EXPECT_EQ(ql3d::routeHeadDistance(progress(0.5), nullptr), 0.0);
    const auto point = ql3d::RouteData::fromLocal({{3.0, 4.0, 0.0}}, {}, {});
    // A single point has zero length, so any progress gives 0.
    EXPECT_EQ(ql3d::routeHeadDistance(progress(0.5), point.get()), 0.0);
}

TEST(RouteHeadDistanceTest, WithoutStopsTheWholeRouteIsOneRamp) {
    const auto route = straightRoute(1000.0, {0.0, 100.0, 1000.0});
    EXPECT_DOUBLE_EQ(ql3d::routeHeadDistance(progress(0.5), route.get()), 500.0);
    EXPECT_DOUBLE_EQ(ql3d::routeHeadDistance(progress(0.1, 0.2), route.get()),
                     1000.0 * rampProfile(0.1, 0.2));
    EXPECT_DOUBLE_EQ(ql3d::routeHeadDistance(progress(1.0, 0.2), route.get()), 1000.0);
    // Progress 7 is clamped to the end.
    EXPECT_DOUBLE_EQ(ql3d::routeHeadDistance(progress(7.0), route.get()), 1000.0);
    // Two stations are not enough to stop at.
    const auto two = straightRoute(1000.0, {0.0, 1000.0});
    // Only a start and an end station make one leg of the whole route, so stops change nothing:
    // 0.25 × 1000.
    EXPECT_DOUBLE_EQ(ql3d::routeHeadDistance(progress(0.25, 0.0, true), two.get()), 250.0);
}

TEST(RouteHeadDistanceTest, EasingShapesTheProgress) {
    const auto route = straightRoute(1000.0, {0.0, 1000.0});
    ql3d::UserParams u = progress(0.25);
    u.routeEasing = 5;  // ease in quad
    // Ease-in quad squares the progress: 0.25² × 1000 = 62.5.
    EXPECT_DOUBLE_EQ(ql3d::routeHeadDistance(u, route.get()), 62.5);
    u.routeEasing = 99;  // out of range: clamped to the last curve, still within the route
    const double d = ql3d::routeHeadDistance(u, route.get());
    EXPECT_GE(d, 0.0);
    EXPECT_LE(d, 1000.0);
}

struct StopCase {
    double progress;
    double expected;
};

class StopsAtStationsTest : public testing::TestWithParam<StopCase> {};

// Stations at 0, 100 and 1000 m: the first tenth of the progress is the first leg.
TEST_P(StopsAtStationsTest, EachLegHasItsOwnRamp) {
    const auto route = straightRoute(1000.0, {0.0, 100.0, 1000.0});
    const StopCase c = GetParam();
    EXPECT_NEAR(ql3d::routeHeadDistance(progress(c.progress, 0.2, true), route.get()), c.expected,
                1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Legs, StopsAtStationsTest,
    testing::Values(StopCase{0.0, 0.0}, StopCase{0.05, 50.0},
                    StopCase{0.01, 100.0 * rampProfile(0.1, 0.2)}, StopCase{0.1, 100.0},
                    StopCase{0.5, 100.0 + 900.0 * rampProfile(400.0 / 900.0, 0.2)},
                    StopCase{0.55, 550.0}, StopCase{1.0, 1000.0}));

TEST(RouteHeadDistanceTest, HalfWayWithStopsLiesInTheSecondLeg) {
    const auto route = straightRoute(1000.0, {0.0, 100.0, 1000.0});
    const double d = ql3d::routeHeadDistance(progress(0.5, 0.0, true), route.get());
    EXPECT_GT(d, 100.0);
    EXPECT_LT(d, 1000.0);
    // Without a ramp each leg is linear, and with shares proportional to leg lengths the result
    // equals the plain 0.5 × 1000.
    EXPECT_DOUBLE_EQ(d, 500.0);
}

TEST(RouteHeadDistanceTest, StationsAreSortedAndTheEndsPinned) {
    // Stations given out of order and off the ends: the legs are 0..300, 300..600, 600..1000.
    auto route = std::make_shared<ql3d::RouteData>(*straightRoute(1000.0, {0.0, 0.0, 0.0, 0.0}));
    // Sorted and clamped into 0..1000 this gives 0, 300, 600, 1000; progress 0.3 ends the first
    // leg exactly and 0.45 is the middle of the second.
    route->stationDistances = {600.0, -50.0, 300.0, 5000.0};
    EXPECT_DOUBLE_EQ(ql3d::routeHeadDistance(progress(0.3, 0.2, true), route.get()), 300.0);
    EXPECT_DOUBLE_EQ(ql3d::routeHeadDistance(progress(0.45, 0.2, true), route.get()), 450.0);
    // A station without a number counts as the start.
    route->stationDistances = {0.0, std::numeric_limits<double>::quiet_NaN(), 500.0, 1000.0};
    EXPECT_DOUBLE_EQ(ql3d::routeHeadDistance(progress(0.75, 0.2, true), route.get()), 750.0);
}

}  // namespace
