/*
 * Tests whether ImportedRoute::loadSnapshot accepts or refuses a station list against a route
 * line, judged only by the error text it returns. snapshot builds route and station files in
 * memory with the qltest helpers and reduces each outcome to kLoaded or the loader's message. One
 * table checks that end and inner stations 5.0 m off the line load while 5.1 m off is refused. The
 * other checks that inner stations are matched only forward along the route, including repeated
 * places, zero-length segments and a line across the antimeridian.
 */
#include "ql/haversine.hpp"
#include "ql/imported_route.hpp"
#include "qltest/route_package.hpp"

#include <gtest/gtest.h>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using qltest::RouteStation;

// Every refusal in this file expects exactly this text, so any change to the loader's wording
// fails these tests.
const char* const kOutOfOrder =
    "Stationen passen nicht in Reihenfolge zu den Endpunkten und dem gelieferten "
    "Strassenverlauf.";
// Stands for success, so each case table needs only one string column for both outcomes.
const std::string kLoaded = "(loaded)";

std::string snapshot(const std::vector<ql::Point>& route,
                     const std::vector<RouteStation>& stations) {
    ql::ImportedRoute r;
    std::string error;
    // On failure the route must also be left marked invalid before the error text is returned.
    if (r.loadSnapshot(qltest::routeFile(route).bytes(), qltest::stationsFile(stations).bytes(),
                       &error)) {
        return kLoaded;
    }
    EXPECT_FALSE(r.valid);
    return error;
}

// The float latitude whose haversine distance from the equator is as close to `metres` as
// floats allow without exceeding it.
float latitudeAtMost(double metres) {
    // Converts arc length to degrees using 12742017.6 / 2 as the radius; 5 m gives about 4.497e-5
    // degrees. The loop then steps the float down one representable value at a time until the
    // haversine distance is no longer above the limit, so rounding never puts the point past it.
    const double degrees = metres / (12742017.6 / 2.0) * 180.0 / std::numbers::pi;
    float lat = static_cast<float>(degrees);
    while (ql::haversineMetres({0.0, 0.0}, {0.0, lat}) > metres) lat = std::nextafter(lat, 0.0f);
    return lat;
}

// The route runs east along the equator from (0, 0) to (0.5, 0); every value a float holds
// exactly, so station distances are what the test says.
const std::vector<ql::Point> kEquator = {{0.0, 0.0}, {0.5, 0.0}};

TEST(StationMatching, StationsWithin5MetresOfTheRoute) {
    const float at5 = latitudeAtMost(5.0);
    const float at51 = static_cast<float>(latitudeAtMost(5.1));
    // Guards against overshooting downward: at5 must still lie within a micrometre of 5 m, so the
    // 5.0 cases really test the limit.
    ASSERT_GT(ql::haversineMetres({0.0, 0.0}, {0.0, at5}), 4.999999);
    struct Case {
        const char* what;
        std::vector<RouteStation> stations;
        std::string message;
    };
    // Points are moved north or south of the line. Swapping A and B is refused even though both
    // lie on the route, because the order of the endpoints matters.
    const std::vector<Case> cases = {
        {"first 5.0 m off", {{"A", {0.0, at5}}, {"B", {0.5, 0.0}}}, kLoaded},
        {"first 5.1 m off", {{"A", {0.0, at51}}, {"B", {0.5, 0.0}}}, kOutOfOrder},
        {"last 5.0 m off", {{"A", {0.0, 0.0}}, {"B", {0.5, -at5}}}, kLoaded},
        {"last 5.1 m off", {{"A", {0.0, 0.0}}, {"B", {0.5, -at51}}}, kOutOfOrder},
        {"inner 5.0 m off", {{"A", {0.0, 0.0}}, {"M", {0.25, at5}}, {"B", {0.5, 0.0}}}, kLoaded},
        {"inner 5.1 m off",
         {{"A", {0.0, 0.0}}, {"M", {0.25, -at51}}, {"B", {0.5, 0.0}}},
         kOutOfOrder},
        {"first and last swapped", {{"B", {0.5, 0.0}}, {"A", {0.0, 0.0}}}, kOutOfOrder},
    };
    for (const Case& c : cases) EXPECT_EQ(snapshot(kEquator, c.stations), c.message) << c.what;
}

TEST(StationMatching, InnerStationsOnlyMoveForward) {
    const std::vector<ql::Point> line = {{0.0, 0.0}, {0.5, 0.0}};
    const std::vector<ql::Point> outAndBack = {{0.0, 0.0}, {0.5, 0.0}, {0.0, 0.0}};
    struct Case {
        const char* what;
        std::vector<ql::Point> route;
        std::vector<RouteStation> stations;
        std::string message;
    };
    // On the single segment, C at 0.125 behind B at 0.375 is refused. On outAndBack the same C is
    // found on the return leg after B's match on the way out. Equal positions are accepted. 0.001
    // degrees of latitude, about 111 m, is refused. Both antimeridian cases place B on the short
    // crossing between 179.75 and -179.75, whether B is written as 180.0 or as -179.875.
    const std::vector<Case> cases = {
        {"in order on one segment",
         line,
         {{"A", {0.0, 0.0}}, {"B", {0.125, 0.0}}, {"C", {0.375, 0.0}}, {"D", {0.5, 0.0}}},
         kLoaded},
        {"behind the previous match on one segment",
         line,
         {{"A", {0.0, 0.0}}, {"B", {0.375, 0.0}}, {"C", {0.125, 0.0}}, {"D", {0.5, 0.0}}},
         kOutOfOrder},
        {"behind on the way out, found on the way back",
         outAndBack,
         {{"A", {0.0, 0.0}}, {"B", {0.375, 0.0}}, {"C", {0.125, 0.0}}, {"D", {0.0, 0.0}}},
         kLoaded},
        {"two stations at the same place",
         line,
         {{"A", {0.0, 0.0}}, {"B", {0.25, 0.0}}, {"C", {0.25, 0.0}}, {"D", {0.5, 0.0}}},
         kLoaded},
        {"two inner stations at the route's end",
         line,
         {{"A", {0.0, 0.0}}, {"B", {0.5, 0.0}}, {"C", {0.5, 0.0}}, {"D", {0.5, 0.0}}},
         kLoaded},
        {"inner station beside the route",
         line,
         {{"A", {0.0, 0.0}}, {"B", {0.25, 0.001}}, {"C", {0.5, 0.0}}},
         kOutOfOrder},
        {"zero-length segment skipped",
         {{0.0, 0.0}, {0.0, 0.0}, {0.5, 0.0}},
         {{"A", {0.0, 0.0}}, {"B", {0.25, 0.0}}, {"C", {0.5, 0.0}}},
         kLoaded},
        {"across the antimeridian",
         {{179.75, 10.0}, {-179.75, 10.0}},
         {{"A", {179.75, 10.0}}, {"B", {180.0, 10.0}}, {"C", {-179.75, 10.0}}},
         kLoaded},
        {"across the antimeridian, other side of the dateline",
         {{179.75, 10.0}, {-179.75, 10.0}},
         {{"A", {179.75, 10.0}}, {"B", {-179.875, 10.0}}, {"C", {-179.75, 10.0}}},
         kLoaded},
    };
    for (const Case& c : cases) EXPECT_EQ(snapshot(c.route, c.stations), c.message) << c.what;
}

}  // namespace
