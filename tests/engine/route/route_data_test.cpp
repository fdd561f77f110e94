/*
 * Checks RouteData built by RouteData::fromLocal from local 3D points, a list of station names and
 * optional 2D station positions. The tests cover horizontal cumulative distances and bounds,
 * per-build geometry ids, where stations are placed, and position and direction lookup with
 * clamping at the ends. They also cover compass headings smoothed over a window, and the ribbon
 * mesh with its miter normals. Every test builds a route through the factory and then reads its
 * public fields or calls its query methods.
 */
#include "ql3d/route/route_data.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using ql3d::P2;
using ql3d::RouteData;
using ql3d::Vec3;

// Gives "S0", "S1", and so on; the route tests rely only on how many names there are.
std::vector<std::string> names(size_t n) {
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i) out.push_back("S" + std::to_string(i));
    return out;
}

// An L: 30 m east, then 40 m north, rising from 10 m to 20 m.
std::shared_ptr<const RouteData> elbow() {
    // With no positions the two stations fall at the ends, 0 and 70 m, as the first test checks.
    return RouteData::fromLocal({{0, 0, 10}, {30, 0, 15}, {30, 40, 20}}, names(2), {});
}

TEST(RouteDataTest, MeasuresTheLineHorizontally) {
    const auto r = elbow();
    ASSERT_EQ(r->cumulative.size(), 3u);
    EXPECT_DOUBLE_EQ(r->cumulative[0], 0.0);
    EXPECT_DOUBLE_EQ(r->cumulative[1], 30.0);
    // Distances use x and y only: 30 + 40 = 70, and the 10 m rise adds nothing to the length.
    EXPECT_DOUBLE_EQ(r->cumulative[2], 70.0);
    EXPECT_DOUBLE_EQ(r->length, 70.0);
    EXPECT_DOUBLE_EQ(r->minX, 0.0);
    EXPECT_DOUBLE_EQ(r->maxX, 30.0);
    EXPECT_DOUBLE_EQ(r->minY, 0.0);
    EXPECT_DOUBLE_EQ(r->maxY, 40.0);
    EXPECT_EQ(r->stationDistances, (std::vector<double>{0.0, 70.0}));
}

TEST(RouteDataTest, EveryRouteHasItsOwnGeometryId) {
    const auto a = elbow();
    const auto b = elbow();
    EXPECT_NE(a->geometryId, 0u);
    // Two builds of identical geometry still differ, so the id cannot be derived from the points;
    // zero is not issued.
    EXPECT_NE(a->geometryId, b->geometryId);
}

TEST(RouteDataTest, InnerStationsLieAtTheNearestPointOthersAreSpreadEvenly) {
    const std::vector<Vec3> line{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}};
    // Station 1 lies nearest to the point at 30 m; station 2 has no position.
    const auto r = RouteData::fromLocal(line, names(4), {{99, 99}, {29, 5}});
    // Station 0 keeps distance 0 even though it has a position of (99, 99). Station 1 at (29, 5)
    // is nearer to the point at 30 m than to the one at 20 m. Station 2 has no position, so it
    // takes 2 of 3 equal steps over the 40 m length.
    EXPECT_EQ(r->stationDistances, (std::vector<double>{0.0, 30.0, 40.0 * 2 / 3, 40.0}));

    // Equally near points: the first wins.
    const auto tie = RouteData::fromLocal(line, names(3), {{0, 0}, {15, 3}});
    // (15, 3) lies the same distance from the points at 10 m and 20 m, and the earlier one is
    // chosen.
    EXPECT_DOUBLE_EQ(tie->stationDistances[1], 10.0);
}

TEST(RouteDataTest, OnePointHasNoLengthAndNoRibbon) {
    // The single station's given position changes nothing; its distance stays 0.
    const auto r = RouteData::fromLocal({{5, 6, 7}}, names(1), {{5, 6}});
    EXPECT_DOUBLE_EQ(r->length, 0.0);
    EXPECT_TRUE(r->ribbon.empty());
    EXPECT_TRUE(r->indices.empty());
    EXPECT_EQ(r->stationDistances, (std::vector<double>{0.0}));
    // Any distance clamps to the only point.
    const Vec3 p = r->positionAt(3.0);
    EXPECT_EQ(p.x, 5.0);
    EXPECT_EQ(p.z, 7.0);
}

TEST(RouteDataTest, NoPointsGiveTheOrigin) {
    // Every station lands at 0 and lookups return the origin when the line has no points.
    const auto r = RouteData::fromLocal({}, names(2), {{1, 1}});
    EXPECT_DOUBLE_EQ(r->length, 0.0);
    EXPECT_EQ(r->stationDistances, (std::vector<double>{0.0, 0.0}));
    const Vec3 p = r->positionAt(1.0);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(p.z, 0.0);
}

TEST(RouteDataTest, PositionAtInterpolatesAndClampsToTheEnds) {
    const auto r = elbow();
    struct Case {
        double s;
        Vec3 expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 15 m is halfway along the first leg, so z is midway between 10 and 15. 50 m is 20 m into the
    // 40 m second leg, giving y 20 and z 17.5. NaN is treated like a distance before the start.
    const Case cases[] = {
        {-1.0, {0, 0, 10}},     {0.0, {0, 0, 10}},    {15.0, {15, 0, 12.5}}, {30.0, {30, 0, 15}},
        {50.0, {30, 20, 17.5}}, {70.0, {30, 40, 20}}, {71.0, {30, 40, 20}},  {inf, {30, 40, 20}},
        {-inf, {0, 0, 10}},     {nan, {0, 0, 10}},
    };
    for (const Case& c : cases) {
        const Vec3 p = r->positionAt(c.s);
        EXPECT_DOUBLE_EQ(p.x, c.expected.x) << c.s;
        EXPECT_DOUBLE_EQ(p.y, c.expected.y) << c.s;
        EXPECT_DOUBLE_EQ(p.z, c.expected.z) << c.s;
    }
}

TEST(RouteDataTest, PositionAtSkipsARepeatedPoint) {
    const auto r =
        RouteData::fromLocal({{0, 0, 0}, {10, 0, 0}, {10, 0, 4}, {20, 0, 0}}, names(2), {});
    // The horizontal distances are 0, 10, 10 and 20, so the zero-length segment is skipped and 10
    // m resolves to the point after it (z 4). 15 m then lies midway between z 4 and 0.
    EXPECT_DOUBLE_EQ(r->positionAt(10.0).z, 4.0);
    EXPECT_DOUBLE_EQ(r->positionAt(15.0).z, 2.0);
}

TEST(RouteDataTest, DirectionIsTheChordAroundTheDistance) {
    const auto r = elbow();
    const Vec3 east = r->directionAt(10.0);
    EXPECT_DOUBLE_EQ(east.x, 1.0);
    EXPECT_DOUBLE_EQ(east.y, 0.0);
    // At the end the chord is clamped to the last 2 m, which run north.
    const Vec3 north = r->directionAt(70.0);
    EXPECT_DOUBLE_EQ(north.x, 0.0);
    EXPECT_DOUBLE_EQ(north.y, 1.0);
    // At the corner the chord runs from (28, 0) to (30, 2).
    const Vec3 corner = r->directionAt(30.0);
    EXPECT_NEAR(corner.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(corner.y, std::sqrt(0.5), 1e-12);
    // The chord is horizontal even where the line climbs.
    EXPECT_EQ(corner.z, 0.0);

    const auto still = RouteData::fromLocal({{3, 3, 0}, {3, 3, 0}}, names(2), {});
    const Vec3 none = still->directionAt(0.0);
    EXPECT_EQ(none.x, 0.0);
    // A chord of zero length falls back to north.
    EXPECT_EQ(none.y, 1.0);
}

TEST(RouteDataTest, SmoothedHeadingIsACompassHeading) {
    const auto r = elbow();
    // Headings are compass degrees: east is 90, north is 0 and west is -90. A zero window still
    // gives a heading.
    EXPECT_DOUBLE_EQ(r->smoothedHeading(10.0, 0.0), 90.0);
    EXPECT_DOUBLE_EQ(r->smoothedHeading(60.0, 1.0), 0.0);
    // A window across the corner, centred on it, averages east and north.
    EXPECT_NEAR(r->smoothedHeading(30.0, 20.0), 45.0, 1e-9);
    // Wider windows lean toward the longer northern leg when centred after the corner.
    const double later = r->smoothedHeading(35.0, 40.0);
    EXPECT_GT(later, 0.0);
    EXPECT_LT(later, 45.0);
    const auto west = RouteData::fromLocal({{0, 0, 0}, {-100, 0, 0}}, names(2), {});
    EXPECT_DOUBLE_EQ(west->smoothedHeading(50.0, 30.0), -90.0);
    // A window that is infinite or NaN must still yield a finite heading.
    EXPECT_TRUE(std::isfinite(r->smoothedHeading(30.0, std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isfinite(r->smoothedHeading(30.0, std::numeric_limits<double>::quiet_NaN())));
}

TEST(RouteDataTest, RibbonHasTwoVerticesPerPointAndSixIndicesPerSegment) {
    const auto r = elbow();
    ASSERT_EQ(r->ribbon.size(), 6u);
    // Each point gives a left vertex (u -1) and a right vertex (u +1). Segment i adds triangles
    // (2i, 2i+2, 2i+1) and (2i+1, 2i+2, 2i+3).
    EXPECT_EQ(r->indices, (std::vector<uint32_t>{0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5}));
    for (size_t i = 0; i < r->ribbon.size(); ++i) {
        const ql3d::Vertex& v = r->ribbon[i];
        const Vec3& p = r->points[i / 2];
        EXPECT_EQ(v.px, static_cast<float>(p.x));
        EXPECT_EQ(v.py, static_cast<float>(p.y));
        EXPECT_EQ(v.pz, static_cast<float>(p.z));
        EXPECT_EQ(v.nz, 0.0f);
        EXPECT_EQ(v.u, i % 2 == 0 ? -1.0f : 1.0f);
        // v carries the horizontal distance along the route, so the ribbon can be textured by
        // length.
        EXPECT_EQ(v.v, static_cast<float>(r->cumulative[i / 2]));
    }
    // The first point's miter is the left-hand normal of its segment: north.
    EXPECT_FLOAT_EQ(r->ribbon[0].nx, 0.0f);
    EXPECT_FLOAT_EQ(r->ribbon[0].ny, 1.0f);
}

// The middle point's miter vector where the line turns by the given angle to the left.
double middleMiterLength(double turnDegrees) {
    const double a = turnDegrees * std::numbers::pi / 180.0;
    const auto r = RouteData::fromLocal(
        {{-100, 0, 0}, {0, 0, 0}, {100 * std::cos(a), 100 * std::sin(a), 0}}, names(2), {});
    // ribbon[2] is the left vertex of the corner point; its normal's length is the miter length.
    return std::hypot(r->ribbon[2].nx, r->ribbon[2].ny);
}

TEST(RouteDataTest, MiterLengthsGrowAtCornersUpToTwoAndAHalf) {
    EXPECT_NEAR(middleMiterLength(0.0), 1.0, 1e-6);
    // A 90 degree turn gives 1 / cos(45°) = √2.
    EXPECT_NEAR(middleMiterLength(90.0), std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(middleMiterLength(-90.0), std::sqrt(2.0), 1e-6);
    // Unclamped, 175 degrees would give 1 / cos(87.5°), about 22.9; the length is capped at 2.5.
    EXPECT_NEAR(middleMiterLength(175.0), 2.5, 1e-6);
    // A line that turns straight back has no corner to widen.
    EXPECT_NEAR(middleMiterLength(180.0), 1.0, 1e-6);
}

TEST(RouteDataTest, MiterPointsLeftOfTheDirectionOfTravel) {
    // The line heads north, so the left-hand normal at every vertex, the ends included, points
    // west.
    const auto r = RouteData::fromLocal({{0, 0, 0}, {0, 10, 0}, {0, 20, 0}}, names(2), {});
    for (size_t i = 0; i < r->ribbon.size(); ++i) {
        EXPECT_FLOAT_EQ(r->ribbon[i].nx, -1.0f);
        EXPECT_FLOAT_EQ(r->ribbon[i].ny, 0.0f);
    }
}

}  // namespace
