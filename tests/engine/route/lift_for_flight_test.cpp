/*
 * Tests that lifting a route for flight raises each station-to-station leg into an arc. Each test
 * builds a straight eastward line over a chosen ground profile, lifts it by a requested height and
 * reads heights by distance with positionAt. The expected height along a leg is the straight line
 * between its end heights plus the height times a sine bump raised to 0.6. That height is capped
 * at 30% of the leg's length, kept at least half the arc above the ground, and zero when the
 * request is negative or NaN.
 */
#include "ql3d/route/lift_for_flight.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using ql3d::RouteData;
using ql3d::Vec3;

// A straight line east, a point every 10 m, with the ground height given per x.
std::shared_ptr<const RouteData> eastward(double metres, std::vector<std::string> names,
                                          std::vector<ql3d::P2> stations,
                                          const std::function<double(double)>& ground) {
    // With x stepping by 10 m from 0, a 1000 m line gets 101 points; because the line lies on the
    // x axis, a distance along it equals x.
    std::vector<Vec3> points;
    for (double x = 0.0; x <= metres; x += 10.0) points.push_back({x, 0.0, ground(x)});
    return RouteData::fromLocal(std::move(points), std::move(names), stations);
}

double flat(double) {
    return 0.0;
}

double heightAt(const RouteData& r, double x) {
    return r.positionAt(x).z;
}

TEST(LiftForFlightTest, ALegRisesToThirtyPercentOfItsLengthAtMost) {
    struct Case {
        double metres;
        double height;
        double middle;
    };
    // Each case is leg length, requested height and expected height at mid-leg. On 1000 m the cap
    // of 300 wins over 1500, on 10000 m the cap of 3000 leaves 1500, and -5 or NaN give no lift.
    const Case cases[] = {{1000.0, 1500.0, 300.0},
                          {10000.0, 1500.0, 1500.0},
                          {1000.0, 100.0, 100.0},
                          {1000.0, -5.0, 0.0},
                          {1000.0, std::numeric_limits<double>::quiet_NaN(), 0.0}};
    for (const Case& c : cases) {
        const auto route = eastward(c.metres, {"A", "B"}, {}, flat);
        const auto lifted = ql3d::liftForFlight(*route, c.height);
        EXPECT_NEAR(heightAt(*lifted, c.metres / 2), c.middle, 1e-9) << c.metres << " " << c.height;
        EXPECT_NEAR(heightAt(*lifted, 0.0), 0.0, 1e-6);
        EXPECT_NEAR(heightAt(*lifted, c.metres), 0.0, 1e-6);
    }
}

TEST(LiftForFlightTest, TheArcFollowsTheSineBumpBetweenTheEndHeights) {
    // Ground rising from 100 m to 200 m: the arc rises above the straight line between them.
    const auto route = eastward(1000.0, {"A", "B"}, {}, [](double x) { return 100.0 + x / 10.0; });
    const auto lifted = ql3d::liftForFlight(*route, 50.0);
    EXPECT_NEAR(heightAt(*lifted, 500.0), 200.0, 1e-9);
    const double bump = std::pow(std::sin(std::acos(-1.0) * 0.25), 0.6);
    // At a quarter of the leg, the line from 100 m to 200 m stands at 125 m, and the bump adds
    // sin(pi/4)^0.6 of the 50 m.
    EXPECT_NEAR(heightAt(*lifted, 250.0), 125.0 + bump * 50.0, 1e-9);
}

TEST(LiftForFlightTest, EachStationToStationLegGetsItsOwnArc) {
    const auto route = eastward(1000.0, {"A", "B", "C"}, {{0, 0}, {400, 3}}, flat);
    ASSERT_EQ(route->stationDistances, (std::vector<double>{0.0, 400.0, 1000.0}));
    const auto lifted = ql3d::liftForFlight(*route, 1500.0);
    // Stations at 0, 400 and 1000 m make legs of 400 and 600 m, capped at 120 and 180 m mid-leg,
    // with the shared station left on the ground.
    EXPECT_NEAR(heightAt(*lifted, 200.0), 120.0, 1e-9);
    EXPECT_NEAR(heightAt(*lifted, 400.0), 0.0, 1e-6);
    EXPECT_NEAR(heightAt(*lifted, 700.0), 180.0, 1e-9);
}

TEST(LiftForFlightTest, NeverDipsBelowHalfTheArcAboveTheGround) {
    // A 1000 m tower in the middle of the leg.
    const auto route =
        eastward(1000.0, {"A", "B"}, {}, [](double x) { return x == 500.0 ? 1000.0 : 0.0; });
    const auto lifted = ql3d::liftForFlight(*route, 300.0);
    // At 500 m the arc alone gives 300 m, below the 1000 m tower, so ground plus half the arc is
    // expected: 1150. At 490 m the ground is 0 again and only the arc counts.
    EXPECT_NEAR(heightAt(*lifted, 500.0), 1150.0, 1e-9);
    EXPECT_NEAR(heightAt(*lifted, 490.0), 300.0 * std::pow(std::sin(std::acos(-1.0) * 0.49), 0.6),
                1e-9);
}

TEST(LiftForFlightTest, MakesANewRouteWithTheSameStations) {
    const auto route = eastward(1000.0, {"A", "B", "C"}, {{0, 0}, {400, 3}}, flat);
    const auto lifted = ql3d::liftForFlight(*route, 500.0);
    EXPECT_NE(lifted->geometryId, route->geometryId);
    EXPECT_EQ(lifted->stationNames, route->stationNames);
    EXPECT_EQ(lifted->stationDistances, route->stationDistances);
    EXPECT_DOUBLE_EQ(lifted->length, route->length);
    EXPECT_EQ(lifted->ribbon.size(), route->ribbon.size());
    // The original stays on the ground.
    EXPECT_EQ(heightAt(*route, 200.0), 0.0);
}

TEST(LiftForFlightTest, WithoutTwoStationsTheWholeLineIsOneLeg) {
    const auto route = eastward(1000.0, {"A"}, {}, flat);
    const auto lifted = ql3d::liftForFlight(*route, 1500.0);
    // With a single station the whole 1000 m line is one leg, so the 1500 m request is capped at
    // 300 m.
    EXPECT_NEAR(heightAt(*lifted, 500.0), 300.0, 1e-9);
}

}  // namespace
