/*
 * Tests appendRibbon, which widens a polyline into a strip of triangles and appends it to a vertex
 * and an index array. Each point gives two vertices at its centre position. Both carry the same
 * left-pointing offset direction in nx and ny, and hold minus and plus the half width in u. The
 * widened position is therefore p + n * u. ribbonOf wraps the call with one attribute shared by
 * every point. The cases cover mitred joints, winding, per-point attributes, the inputs that
 * append nothing, and repeated points.
 */
#include "ql3d/road_ribbon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using ql3d::RibbonAttributes;
using ql3d::Vec3;
using ql3d::Vertex;

namespace {

struct Ribbon {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
};

Ribbon ribbonOf(const std::vector<Vec3>& points, double halfWidth = 3.0, double v = 0.5) {
    Ribbon r;
    // A single attribute applies to all points; otherwise the count must match the points, as the
    // mismatch case below shows.
    const RibbonAttributes a[1] = {{halfWidth, v}};
    EXPECT_TRUE(ql3d::appendRibbon(r.vertices, r.indices, points, a));
    return r;
}

double offsetLength(const Vertex& v) {
    return std::hypot(static_cast<double>(v.nx), static_cast<double>(v.ny));
}

// A line along +x, then turning left by `degrees` at (100, 0).
std::vector<Vec3> bentLine(double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return {
        {0.0, 0.0, 0.0}, {100.0, 0.0, 0.0}, {100.0 + 50.0 * std::cos(a), 50.0 * std::sin(a), 0.0}};
}

TEST(AppendRibbon, StraightLineHasUnitOffsetsToTheLeft) {
    const Ribbon r = ribbonOf({{0.0, 0.0, 10.0}, {50.0, 0.0, 11.0}, {100.0, 0.0, 12.5}}, 7.5, 1.0);
    ASSERT_EQ(r.vertices.size(), 6u);
    for (std::size_t i = 0; i < r.vertices.size(); ++i) {
        const Vertex& v = r.vertices[i];
        // i / 2 is the point index, since both vertices of a point share its centre: px runs 0, 0,
        // 50, 50, 100, 100.
        EXPECT_FLOAT_EQ(v.px, 50.0f * static_cast<float>(i / 2));
        EXPECT_EQ(v.py, 0.0f);
        EXPECT_FLOAT_EQ(v.nx, 0.0f);
        EXPECT_FLOAT_EQ(v.ny, 1.0f);  // left of travel toward +x is +y
        EXPECT_EQ(v.nz, 0.0f);
        // The even vertex holds minus the half width. With ny = 1 it widens to y = -7.5, the right
        // edge. The odd vertex widens to +7.5 on the left.
        EXPECT_EQ(v.u, i % 2 == 0 ? -7.5f : 7.5f);
        EXPECT_EQ(v.v, 1.0f);
    }
    EXPECT_EQ(r.vertices[0].pz, 10.0f);
    EXPECT_EQ(r.vertices[5].pz, 12.5f);
}

TEST(AppendRibbon, MitreLengthAtJoints) {
    struct Case {
        double turn;
        double length;
    };
    const Case cases[] = {
        {0.0, 1.0},
        {90.0, std::numbers::sqrt2},
        {-90.0, std::numbers::sqrt2},
        {120.0, 2.0},
        {175.0, 2.5},  // a hairpin: capped
        {-175.0, 2.5},
        {180.0, 1.0},  // a full reversal takes the outgoing normal
    };
    for (const Case& c : cases) {
        const Ribbon r = ribbonOf(bentLine(c.turn));
        ASSERT_EQ(r.vertices.size(), 6u);
        // Vertex 2 is the first vertex of the joint point. Its offset length is 1 / cos(turn / 2):
        // 90 degrees gives sqrt 2 and 120 gives 2. For 175 degrees it would be about 22.9, but it
        // is held at 2.5.
        EXPECT_NEAR(offsetLength(r.vertices[2]), c.length, 1e-6) << c.turn;
        // Both vertices of a point share one offset; only the sign in u tells the sides apart.
        EXPECT_EQ(r.vertices[2].nx, r.vertices[3].nx);
        // The ends take their own segment's normal.
        EXPECT_NEAR(offsetLength(r.vertices[0]), 1.0, 1e-6) << c.turn;
        EXPECT_NEAR(offsetLength(r.vertices[4]), 1.0, 1e-6) << c.turn;
    }
}

TEST(AppendRibbon, HairpinOffsetPointsAlongTheBisector) {
    // A left turn of 175 degrees: the left-hand mitre points back into the bend, 2.5 degrees
    // off the reverse of travel.
    const Ribbon r = ribbonOf(bentLine(175.0));
    const double half = 2.5 * std::numbers::pi / 180.0;
    // The capped length 2.5 keeps the bisector's direction, which lies 2.5 degrees, half of the 5
    // left to a full reversal, off the -x axis.
    EXPECT_NEAR(r.vertices[2].nx, -2.5 * std::cos(half), 1e-6);
    EXPECT_NEAR(r.vertices[2].ny, 2.5 * std::sin(half), 1e-6);
}

TEST(AppendRibbon, TrianglesAreCounterClockwiseOnceWidened) {
    Ribbon r;
    // Five vertices and one triangle are already present, so the new indices must start at 5 and
    // follow the 3 old ones.
    r.vertices.resize(5);  // the ribbon starts after vertices already in the array
    r.indices = {0, 1, 2};
    const RibbonAttributes a[1] = {{2.0, 0.0}};
    const std::vector<Vec3> line = {
        {0.0, 0.0, 0.0}, {40.0, 10.0, 0.0}, {60.0, 50.0, 0.0}, {20.0, 80.0, 0.0}};
    ASSERT_TRUE(ql3d::appendRibbon(r.vertices, r.indices, line, a));
    // Four points give 8 vertices, and three segments give two triangles, 6 indices, each.
    ASSERT_EQ(r.vertices.size(), 5u + 8u);
    ASSERT_EQ(r.indices.size(), 3u + 18u);
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t b = 5 + 2 * k;
        // Segment k joins the vertex pairs starting at b and b + 2 as the triangles (b, b+2, b+1)
        // and (b+1, b+2, b+3).
        const std::uint32_t expected[6] = {b, b + 2, b + 1, b + 1, b + 2, b + 3};
        for (int j = 0; j < 6; ++j) EXPECT_EQ(r.indices[3 + 6 * k + j], expected[j]);
    }
    auto widened = [&](std::uint32_t i) {
        const Vertex& v = r.vertices[i];
        // The vertex as drawn: centre plus offset scaled by the signed half width.
        return std::pair{v.px + v.nx * v.u, v.py + v.ny * v.u};
    };
    for (std::size_t t = 3; t < r.indices.size(); t += 3) {
        const auto [ax, ay] = widened(r.indices[t]);
        const auto [bx, by] = widened(r.indices[t + 1]);
        const auto [cx, cy] = widened(r.indices[t + 2]);
        // A positive 2D cross product of the widened corners means counter-clockwise, for every
        // segment direction of this zigzag line.
        EXPECT_GT((bx - ax) * (cy - ay) - (by - ay) * (cx - ax), 0.0f) << t;
    }
}

TEST(AppendRibbon, PerPointAttributes) {
    Ribbon r;
    const RibbonAttributes a[3] = {{1.0, 0.0}, {2.0, 10.0}, {3.0, 25.0}};
    ASSERT_TRUE(ql3d::appendRibbon(r.vertices, r.indices,
                                   {{0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}, {25.0, 0.0, 0.0}}, a));
    ASSERT_EQ(r.vertices.size(), 6u);
    // The middle point uses its own half width 2, not the first or the last.
    EXPECT_EQ(r.vertices[2].u, -2.0f);
    EXPECT_EQ(r.vertices[3].u, 2.0f);
    EXPECT_EQ(r.vertices[5].v, 25.0f);
}

TEST(AppendRibbon, NothingForShortLinesOrMismatchedAttributes) {
    Ribbon r;
    const RibbonAttributes one[1] = {{1.0, 0.0}};
    const RibbonAttributes two[2] = {{1.0, 0.0}, {1.0, 0.0}};
    // One point or none is no error but yields no strip.
    EXPECT_TRUE(ql3d::appendRibbon(r.vertices, r.indices, {{1.0, 2.0, 3.0}}, one));
    EXPECT_TRUE(ql3d::appendRibbon(r.vertices, r.indices, {}, one));
    // Two attributes for three points are refused.
    EXPECT_FALSE(ql3d::appendRibbon(r.vertices, r.indices,
                                    {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {2.0, 0.0, 0.0}}, two));
    // None of the three calls, successful or not, appends anything.
    EXPECT_TRUE(r.vertices.empty());
    EXPECT_TRUE(r.indices.empty());
}

TEST(AppendRibbon, RepeatedPointsGiveNoNaN) {
    // All segments have zero length. The offset comes out as zero instead of a NaN from
    // normalising a zero vector.
    const Ribbon r = ribbonOf({{5.0, 5.0, 0.0}, {5.0, 5.0, 0.0}, {5.0, 5.0, 0.0}});
    for (const Vertex& v : r.vertices) {
        EXPECT_EQ(v.nx, 0.0f);
        EXPECT_EQ(v.ny, 0.0f);
    }
}

}  // namespace
