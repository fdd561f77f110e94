/*
 * Tests ql::roadRoutePosition, which takes a road route result and a fraction of its length and
 * writes the matching point through an output pointer, returning whether it could. The first two
 * tests check interpolation, clamping and wrapping on polylines built directly by routeOf. The
 * third lists the inputs it refuses, and on each refusal the output must keep its old value.
 */
#include "ql/road_router.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Builds a successful result from bare points without running a router, so positions can be
// checked on any polyline, including a single point or repeated points.
ql::RoadRouteResult routeOf(std::vector<ql::Point> points) {
    ql::RoadRouteResult r;
    r.ok = true;
    r.points = std::move(points);
    return r;
}

TEST(RoadRoutePosition, Fractions) {
    // The output starts as NaN, so a call that returns true without writing the point fails the
    // EXPECT_NEAR checks.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<ql::Point> points;
        double fraction;
        ql::Point expected;
    };
    // Fractions outside 0 to 1 clamp to the ends, and a zero-length segment adds no length. So in
    // "after a repeat", 0.25 of the total 2 lands at 0.5. The antimeridian cases cross 180 the
    // short way: halfway from 179 to -179 gives -180, and three quarters gives -179.5.
    const Case cases[] = {
        {"midpoint", {{10, 50}, {12, 52}}, 0.5, {11, 51}},
        {"beyond the end", {{10, 50}, {12, 52}}, 1.2, {12, 52}},
        {"end", {{10, 50}, {12, 52}}, 1.0, {12, 52}},
        {"start", {{10, 50}, {12, 52}}, 0.0, {10, 50}},
        {"before the start", {{10, 50}, {12, 52}}, -3.0, {10, 50}},
        {"one point", {{7, 8}}, 0.7, {7, 8}},
        {"no length", {{7, 8}, {7, 8}}, 0.7, {7, 8}},
        {"antimeridian", {{179, 0}, {-179, 0}}, 0.5, {-180, 0}},
        {"wrapped", {{179, 0}, {-179, 0}}, 0.75, {-179.5, 0}},
        {"second segment", {{0, 0}, {1, 0}, {3, 0}}, 0.5, {1.5, 0}},
        {"after a repeat", {{0, 0}, {0, 0}, {2, 0}}, 0.25, {0.5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ql::Point out{nan, nan};
        ASSERT_TRUE(ql::roadRoutePosition(routeOf(c.points), c.fraction, &out));
        EXPECT_NEAR(out.lon, c.expected.lon, 1e-9);
        EXPECT_NEAR(out.lat, c.expected.lat, 1e-9);
    }
}

// Uses exact equality rather than the 1e-9 tolerance above, so the midpoint of this segment must
// come out exactly 11 and 51.
TEST(RoadRoutePosition, MidpointIsExactlyLinear) {
    ql::Point out;
    ASSERT_TRUE(ql::roadRoutePosition(routeOf({{10, 50}, {12, 52}}), 0.5, &out));
    EXPECT_EQ(out.lon, 11.0);
    EXPECT_EQ(out.lat, 51.0);
}

TEST(RoadRoutePosition, Refusals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ql::RoadRouteResult good = routeOf({{10, 50}, {12, 52}});
    ql::RoadRouteResult failed = good;
    failed.ok = false;

    struct Case {
        const char* name;
        ql::RoadRouteResult result;
        double fraction;
    };
    // A route is refused as a whole if any point is out of range or NaN, even when the fraction
    // never reaches that point ("NaN point" asks for fraction 0).
    const Case cases[] = {
        {"failed", failed, 0.5},
        {"NaN", good, nan},
        {"infinite", good, inf},
        {"empty", routeOf({}), 0.5},
        {"latitude", routeOf({{10, 50}, {12, 90.5}}), 0.5},
        {"longitude", routeOf({{180.5, 50}, {12, 52}}), 0.5},
        {"NaN point", routeOf({{10, 50}, {nan, 52}}), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A known non-NaN value, so the checks below prove that a refusal leaves the output
        // untouched.
        ql::Point out{1.0, 2.0};
        EXPECT_FALSE(ql::roadRoutePosition(c.result, c.fraction, &out));
        EXPECT_EQ(out.lon, 1.0);  // untouched
        EXPECT_EQ(out.lat, 2.0);
    }
    // A null output pointer is refused even for a good route and fraction.
    EXPECT_FALSE(ql::roadRoutePosition(good, 0.5, nullptr));
}

}  // namespace
