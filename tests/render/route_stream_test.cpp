#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ql3d/route/route_data.hpp"
#include "ql3d/terrain.hpp"
#include "route_stream.hpp"

// What the route program learns of the ground under the line, and how the line's vertices are
// laid out for it.
namespace {

using ql3d::Vec3;

// 10 m cells, 400 m square around the origin, height = f(x, y).
template <typename F>
ql3d::Terrain grid(F f) {
    ql3d::Terrain t;
    t.cols = t.rows = 41;
    t.originX = t.originY = -200.0;
    t.cellX = t.cellY = 10.0;
    t.flat = false;
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.cols; ++c)
            t.heights.push_back(static_cast<float>(f(-200.0 + 10.0 * c, -200.0 + 10.0 * r)));
    return t;
}

std::shared_ptr<const ql3d::RouteData> eastward(const ql3d::Terrain& t, double deck = 0.0) {
    std::vector<Vec3> points;
    for (int i = -5; i <= 5; ++i)
        points.push_back({4.0 * i, 0.0, t.heightOnMesh(4.0 * i, 0.0) + deck});
    return ql3d::RouteData::fromLocal(points, {"A", "B"}, {});
}

TEST(RouteGround, PlaneGivesItsSlopeAndNoClearance) {
    const ql3d::Terrain plane = grid([](double x, double y) { return 0.2 * x - 0.1 * y; });
    const auto route = eastward(plane);
    for (const ql3d::RouteGround& g : ql3d::routeGround(*route, &plane)) {
        EXPECT_NEAR(g.slopeX, 0.2, 1e-5);
        EXPECT_NEAR(g.slopeY, -0.1, 1e-5);
        for (float c : g.clearance) EXPECT_NEAR(c, 0.0, 1e-3);
    }
}

TEST(RouteGround, ValleyWallsStandOverTheFloorRingByRing) {
    // A valley along y, 0.5 m per metre up either side of x = 0: from its floor the walls stand
    // 1.5, 4.5, 13.5 and 40.5 m over the level floor at 3, 9, 27 and 81 m.
    const ql3d::Terrain valley = grid([](double x, double) { return 0.5 * std::fabs(x); });
    std::vector<Vec3> points;
    for (int i = -5; i <= 5; ++i) points.push_back({0.0, 4.0 * i, 0.0});
    const auto route = ql3d::RouteData::fromLocal(points, {"A", "B"}, {});
    const auto ground = ql3d::routeGround(*route, &valley);
    const float expected[4] = {1.5f, 4.5f, 13.5f, 40.5f};
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(ground[5].clearance[k], expected[k], 1e-3);
    EXPECT_NEAR(ground[5].slopeX, 0.0, 1e-6);
}

TEST(RouteGround, DeckFlightAndFlatGroundHaveNoClearance) {
    const ql3d::Terrain plane = grid([](double x, double) { return 0.2 * x; });
    // 6 m over the slope: a deck, rising with the line, level across.
    const auto deck = eastward(plane, 6.0);
    for (const ql3d::RouteGround& g : ql3d::routeGround(*deck, &plane)) {
        EXPECT_NEAR(g.slopeX, 0.2, 1e-4);
        EXPECT_EQ(g.slopeY, 0.0f);
        for (float c : g.clearance) EXPECT_EQ(c, 0.0f);
    }
    const auto ground = eastward(plane);
    for (const ql3d::RouteGround& g : ql3d::routeGround(*ground, nullptr))
        EXPECT_EQ(g.slopeX, 0.0f);
    ql3d::Terrain flat = plane;
    flat.flat = true;
    for (const ql3d::RouteGround& g : ql3d::routeGround(*ground, &flat)) EXPECT_EQ(g.slopeX, 0.0f);
}

TEST(RouteStream, EveryPointHasItsGroupAndEverySegmentAQuad) {
    const ql3d::Terrain plane = grid([](double, double) { return 0.0; });
    const auto route = eastward(plane);
    const ql3d::RouteStream s = ql3d::routeStream(*route, &plane);
    const std::size_t n = route->points.size();
    ASSERT_EQ(s.vertices.size(), (n + 2) * ql3d::kRouteGroup);
    // Quads of the segments, then the two wedges of every inner point.
    ASSERT_EQ(s.indices.size(), (n - 1) * 6 + (n - 2) * 6);
    for (std::uint32_t i : s.indices) ASSERT_LT(i + 2 * ql3d::kRouteGroup, s.vertices.size());
    // Drawn vertex k is element k + one group: point i's start right vertex is 6 i + 2.
    const ql3d::RouteStreamVertex& v = s.vertices[ql3d::kRouteGroup + 3 * ql3d::kRouteGroup + 2];
    EXPECT_FLOAT_EQ(v.px, static_cast<float>(route->points[3].x));
    EXPECT_EQ(v.side, -1.0f);
    EXPECT_EQ(v.role, static_cast<float>(ql3d::RouteRole::SegmentStart));
    EXPECT_FLOAT_EQ(v.along, static_cast<float>(route->cumulative[3]));
    // The copies at either end.
    EXPECT_FLOAT_EQ(s.vertices[0].px, s.vertices[ql3d::kRouteGroup].px);
    EXPECT_FLOAT_EQ(s.vertices.back().px, static_cast<float>(route->points[n - 1].x));
    ql3d::RouteData single;
    single.points = {{0.0, 0.0, 0.0}};
    single.cumulative = {0.0};
    single.ribbon.resize(2);
    EXPECT_TRUE(ql3d::routeStream(single, nullptr).vertices.empty());
}

}  // namespace
