/*
 * Tests RoadRouter::route end to end. Road lines are written to a temporary .qld file and loaded
 * into a ql::Dataset that builds the router. Each station is then snapped onto the nearest road
 * within the given metres, and consecutive stations are joined through the road graph. Most tests
 * share the qltest road grid; others build small files for the antimeridian, disconnected roads
 * and the million-point budget. Each result is checked for its snapped stations, its polyline
 * points, and its metres, which must equal the haversine length of the returned points.
 */
#include "ql/road_router.hpp"

#include "ql/haversine.hpp"
#include "qltest/qld_writer.hpp"
#include "qltest/road_grid.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using qltest::roadGridPoint;

// A failed load is reported through EXPECT_TRUE but does not stop the test, and the router is
// still built from whatever the dataset holds.
ql::RoadRouter routerFor(const qltest::QldWriter& w) {
    qltest::TempDir dir("ql-roads");
    w.write(dir / "roads.qld");
    ql::Dataset data;
    std::string error;
    EXPECT_TRUE(data.load((dir / "roads.qld").string(), &error)) << error;
    return ql::RoadRouter(data);
}

// Built on first use and then shared by every test in this file that routes on the grid. The
// function-local static is initialised once, even if several threads call it.
const ql::RoadRouter& gridRouter() {
    static const ql::RoadRouter router = routerFor(qltest::roadGridFile());
    return router;
}

// Adds the haversine distance of each consecutive pair, giving 0 for fewer than two points.
double lengthOf(const std::vector<ql::Point>& points) {
    double sum = 0.0;
    for (size_t i = 1; i < points.size(); ++i) sum += ql::haversineMetres(points[i - 1], points[i]);
    return sum;
}

// The size check is an ASSERT, so a length mismatch stops before any out-of-range index.
void expectPoints(const std::vector<ql::Point>& actual, const std::vector<ql::Point>& expected,
                  double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].lon, expected[i].lon, tolerance) << "point " << i;
        EXPECT_NEAR(actual[i].lat, expected[i].lat, tolerance) << "point " << i;
    }
}

// Exact comparison, used where the router must hand back stored coordinates rather than recomputed
// ones.
bool samePoint(const ql::Point& a, const ql::Point& b) {
    return a.lon == b.lon && a.lat == b.lat;
}

TEST(RoadRoute, ThreeStationsInsideEdges) {
    const auto p = roadGridPoint;
    // Each station lies beside the middle of an edge: A-B, E-F and C-F.
    const ql::RoadRouteResult r = gridRouter().route({p(0.5, -0.1), p(1.5, 1.1), p(2.1, 0.5)}, 150);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.error, "");

    // Each station snaps to the nearest point of its edge: p(0.5, -0.1) onto A-B at p(0.5, 0), and
    // p(2.1, 0.5) onto C-F at p(2, 0.5).
    expectPoints(r.stations, {p(0.5, 0), p(1.5, 1), p(2, 0.5)}, 1e-12);
    // Over the diagonal A-E: the river, the "_link" line and the closed ring would all offer
    // the shorter way B-E.
    const std::vector<ql::Point> expected = {p(0.5, 0), p(0, 0), p(1, 1),
                                             p(1.5, 1), p(2, 1), p(2, 0.5)};
    expectPoints(r.points, expected, 1e-12);
    for (size_t i : {1, 2, 4}) {  // graph nodes come out exactly
        EXPECT_TRUE(samePoint(r.points[i], expected[i])) << i;
    }
    // The snapped stations are the route's own points; the middle one appears once.
    EXPECT_TRUE(samePoint(r.points[0], r.stations[0]));
    EXPECT_TRUE(samePoint(r.points[3], r.stations[1]));
    EXPECT_TRUE(samePoint(r.points[5], r.stations[2]));
    EXPECT_EQ(std::count_if(r.points.begin(), r.points.end(),
                            [&](const ql::Point& q) { return samePoint(q, r.stations[1]); }),
              1);

    // Exact equality ties metres to the returned points themselves; the near check against the
    // expected points allows for their 1e-12 difference.
    EXPECT_EQ(r.metres, lengthOf(r.points));
    EXPECT_NEAR(r.metres, lengthOf(expected), 1e-6);
    EXPECT_GT(r.metres, 285.0);
    EXPECT_LT(r.metres, 292.0);
}

TEST(RoadRoute, FailureMessages) {
    const auto p = roadGridPoint;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<ql::Point> sixtyFive(65, p(0.5, 0));

    qltest::QldWriter apart;
    apart.add(qltest::roadLine("road", {p(0, 0), p(1, 0)}));
    apart.add(qltest::roadLine("road", {p(0, 2), p(1, 2)}));
    const ql::RoadRouter apartRouter = routerFor(apart);

    const char* const count = "Eine Strassenroute benoetigt 2 bis 64 Stationen.";
    const char* const limit = "Der maximale Strassenabstand ist ungueltig.";
    const char* const invalid = "Eine Station hat ungueltige Koordinaten.";
    const char* const far = "Eine Station liegt weiter als erlaubt von einer Strasse entfernt.";
    const char* const apartText =
        "Zwischen diesen Stationen besteht in den geladenen Strassen keine Verbindung.";
    const ql::RoadRouter& grid = gridRouter();
    struct Case {
        const char* name;
        const ql::RoadRouter& router;
        std::vector<ql::Point> stations;
        double maxMetres;
        const char* message;
    };
    // "count first" pairs a bad count with a NaN limit and expects the count message, so the
    // station count is checked before the limit. A limit of 0 admits only stations lying exactly
    // on a road, so a point a micro-degree off is too far.
    const Case cases[] = {
        {"one station", grid, {p(0.5, 0)}, 150, count},
        {"none", grid, {}, 150, count},
        {"65", grid, sixtyFive, 150, count},
        {"count first", grid, {p(0, 0)}, nan, count},
        {"negative", grid, {p(0, 0), p(1, 0)}, -0.5, limit},
        {"NaN", grid, {p(0, 0), p(1, 0)}, nan, limit},
        {"infinite", grid, {p(0, 0), p(1, 0)}, inf, limit},
        {"latitude", grid, {p(0, 0), {13.0, 90.5}}, 150, invalid},
        {"longitude", grid, {{-180.5, 52.0}, p(0, 0)}, 150, invalid},
        {"NaN station", grid, {p(0, 0), {nan, 52.0}}, 150, invalid},
        {"too far", grid, {p(0, 0), p(0.5, -3)}, 150, far},
        {"a micro-degree off", grid, {p(0, 0), {13.0005, 51.999999}}, 0, far},
        {"apart", apartRouter, {p(0.5, 0), p(0.5, 2)}, 150, apartText},
    };
    // Every failure must leave the result empty: no points, no stations and zero metres.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ql::RoadRouteResult r = c.router.route(c.stations, c.maxMetres);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.message);
        EXPECT_TRUE(r.points.empty());
        EXPECT_TRUE(r.stations.empty());
        EXPECT_EQ(r.metres, 0.0);
    }
}

TEST(RoadRoute, StationsOnTheRoadSnapWithZeroDistance) {
    const auto p = roadGridPoint;
    // A node, a point inside a horizontal edge, and a point inside a vertical one.
    const ql::RoadRouteResult r = gridRouter().route({p(1, 0), p(1.25, 0), p(2, 0.75)}, 0.0);
    ASSERT_TRUE(r.ok) << r.error;
    expectPoints(r.points, {p(1, 0), p(1.25, 0), p(2, 0), p(2, 0.75)}, 1e-12);
    EXPECT_TRUE(samePoint(r.stations[0], p(1, 0)));
}

TEST(RoadRoute, StationsNearAnEndTakeItsNode) {
    const auto p = roadGridPoint;
    // Beyond A, so the nearest point of A-B is A itself; and 1e-11 of the edge short of B.
    const ql::Point nearB{13.0 + 0.001 * (1.0 - 1e-11), 52.0};
    const ql::RoadRouteResult r = gridRouter().route({p(-0.1, -0.1), nearB}, 150);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.stations.size(), 2u);
    // Both stations take the exact node coordinates rather than a point inside the edge, so the
    // route is just the edge A-B.
    EXPECT_TRUE(samePoint(r.stations[0], p(0, 0)));
    EXPECT_TRUE(samePoint(r.stations[1], p(1, 0)));
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_TRUE(samePoint(r.points[0], p(0, 0)));
    EXPECT_TRUE(samePoint(r.points[1], p(1, 0)));
}

// Two stations inside the same edge are joined directly, in either order, without a detour over
// that edge's end nodes. The metres are then the straight distance between them.
TEST(RoadRoute, StationsOnOneEdgeGoStraightAlongIt) {
    const auto p = roadGridPoint;
    for (const bool reversed : {false, true}) {
        std::vector<ql::Point> stations = {p(0.25, 0), p(0.75, 0)};
        if (reversed) std::swap(stations[0], stations[1]);
        const ql::RoadRouteResult r = gridRouter().route(stations, 150);
        ASSERT_TRUE(r.ok) << r.error;
        expectPoints(r.points, stations, 1e-12);
        EXPECT_NEAR(r.metres, ql::haversineMetres(stations[0], stations[1]), 1e-6);
    }
}

TEST(RoadRoute, StationsAtOnePointShareTheirNode) {
    const auto p = roadGridPoint;
    // The first two stations lie on opposite sides of A-B and both snap to p(0.5, 0).
    const ql::RoadRouteResult r = gridRouter().route({p(0.5, -0.1), p(0.5, 0.1), p(0.75, 0)}, 150);
    ASSERT_TRUE(r.ok) << r.error;
    expectPoints(r.stations, {p(0.5, 0), p(0.5, 0), p(0.75, 0)}, 1e-12);
    // The leg between the first two adds nothing.
    expectPoints(r.points, {p(0.5, 0), p(0.75, 0)}, 1e-12);
    EXPECT_TRUE(samePoint(r.points[0], r.stations[0]));

    // Two identical stations give a one-point route with exactly zero metres.
    const ql::RoadRouteResult still = gridRouter().route({p(0.5, 0), p(0.5, 0)}, 150);
    ASSERT_TRUE(still.ok) << still.error;
    EXPECT_EQ(still.points.size(), 1u);
    EXPECT_EQ(still.metres, 0.0);
}

TEST(RoadRoute, OtherStationsVirtualNodesAreLeftOut) {
    const auto p = roadGridPoint;
    // The first leg passes the third station's point inside A-B; only A is stored between.
    const ql::RoadRouteResult r = gridRouter().route({p(0, 1), p(1, 0), p(0.5, 0)}, 150);
    ASSERT_TRUE(r.ok) << r.error;
    expectPoints(r.points, {p(0, 1), p(0, 0), p(1, 0), p(0.5, 0)}, 1e-12);
}

TEST(RoadRoute, AcrossTheAntimeridian) {
    qltest::QldWriter w;
    // The two lines touch only where 180 meets -180, so the route must join them there.
    w.add(qltest::roadLine("road", {{179.998, 10.0}, {180.0, 10.0}}));
    w.add(qltest::roadLine("road", {{-180.0, 10.0}, {-179.998, 10.0}}));
    const ql::RoadRouter router = routerFor(w);
    const ql::RoadRouteResult r = router.route({{179.999, 10.0001}, {-179.999, 9.9999}}, 150);
    ASSERT_TRUE(r.ok) << r.error;
    // The stations snap onto latitude 10, and the crossing point comes back as -180.0.
    expectPoints(r.points, {{179.999, 10.0}, {-180.0, 10.0}, {-179.999, 10.0}}, 1e-9);
    // A bound far below a trip round the world, so the leg took the short way across the
    // antimeridian.
    EXPECT_LT(r.metres, 250.0);
}

TEST(RoadRoute, AMillionPointsAtMost) {
    std::vector<ql::Point> line;
    line.reserve(1000000);
    // One point per micro-degree from 0 to 0.999999, so no two points merge into one node and the
    // graph holds exactly 1000000 nodes.
    for (int i = 0; i < 1000000; ++i) line.push_back({i / 1000000.0, 0.0});
    qltest::QldWriter w;
    w.add(qltest::roadLine("road", std::move(line)));
    const ql::RoadRouter router = routerFor(w);
    ASSERT_EQ(router.graph().error, "");  // the point budget, exactly
    EXPECT_EQ(router.graph().nodes.size(), 1000000u);

    // A 1-metre limit is enough here because both stations lie exactly on the line's end points.
    const ql::RoadRouteResult whole = router.route({{0.0, 0.0}, {0.999999, 0.0}}, 1.0);
    ASSERT_TRUE(whole.ok) << whole.error;
    EXPECT_EQ(whole.points.size(), 1000000u);

    // The third station turns back to the middle, which adds about half the line again. The whole
    // route would then pass a million points, so the router refuses it and returns no points.
    const ql::RoadRouteResult back = router.route({{0.0, 0.0}, {0.999999, 0.0}, {0.5, 0.0}}, 1.0);
    EXPECT_FALSE(back.ok);
    EXPECT_EQ(back.error,
              "Die gesamte Strassenroute ueberschreitet eine Million Punkte. Weniger Stationen "
              "verwenden.");
    EXPECT_TRUE(back.points.empty());
}

}  // namespace
