/*
 * Tests clipping of rings and lines to a longitude/latitude box. Rings are read from GeoJSON text
 * by the same parser the tool uses, so each arrives with its closing repeat point. Clipped rings
 * are checked point by point, or by area and containment. Lines are split into pieces, one for
 * each stretch inside the box.
 */
#include "qlexample/clip.hpp"

#include "qlexample/geojson.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qlexample::GeoBox;

const GeoBox kUnit{0.0, 0.0, 1.0, 1.0};

void expectPoints(const std::vector<ql::Point>& got, const std::vector<ql::Point>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].lon, expected[i].lon) << i;
        EXPECT_DOUBLE_EQ(got[i].lat, expected[i].lat) << i;
    }
}

// Shoelace formula, positive for counter-clockwise rings; the unit square gives 1.
double area(const std::vector<ql::Point>& ring) {
    double twice = 0.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const ql::Point a = ring[i], b = ring[(i + 1) % ring.size()];
        twice += a.lon * b.lat - b.lon * a.lat;
    }
    return twice / 2.0;
}

// Rings read from GeoJSON, as the tool reads them.
std::vector<ql::Point> ringOf(const std::string& coordinates) {
    qlexample::GeoFile file;
    std::string error;
    const std::string text =
        "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
        "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[" +
        coordinates + "]}}]}";
    EXPECT_TRUE(qlexample::parseGeoJson(text, "test.geojson", &file, &error)) << error;
    // Takes the only ring of the only polygon of the one feature that the wrapped text describes.
    return file.features.at(0).polygons.at(0).at(0);
}

TEST(ClipRing, InsideStaysWithoutTheClosingPoint) {
    // The parsed ring ends with a repeat of its first point, but the clipped ring must not.
    expectPoints(qlexample::clipRing(ringOf("[[0.2,0.2],[0.8,0.2],[0.5,0.8],[0.2,0.2]]"), kUnit),
                 {{0.2, 0.2}, {0.8, 0.2}, {0.5, 0.8}});
}

TEST(ClipRing, IsCutAtTheBoxEdges) {
    const auto ring =
        qlexample::clipRing(ringOf("[[-1,0.25],[0.5,0.25],[0.5,0.75],[-1,0.75],[-1,0.25]]"), kUnit);
    expectPoints(ring, {{0.0, 0.25}, {0.5, 0.25}, {0.5, 0.75}, {0.0, 0.75}});
}

TEST(ClipRing, AConcaveRingKeepsItsAreaInside) {
    // A U open to the north whose arms leave the box: two arms and the base remain.
    const auto ring = qlexample::clipRing(
        ringOf("[[0.1,0.1],[0.9,0.1],[0.9,2],[0.7,2],[0.7,0.3],[0.3,0.3],[0.3,2],[0.1,2],"
               "[0.1,0.1]]"),
        kUnit);
    ASSERT_GE(ring.size(), 8u);
    for (const ql::Point& p : ring) EXPECT_TRUE(kUnit.contains(p));
    // The base is 0.8 by 0.2 and each arm is 0.2 wide from y=0.3 to 1, which is 0.7 high: 0.16 +
    // 0.28 = 0.44.
    EXPECT_NEAR(area(ring), 0.8 * 0.2 + 2 * 0.2 * 0.7, 1e-12);
}

TEST(ClipRing, OutsideGivesNothing) {
    EXPECT_TRUE(qlexample::clipRing(ringOf("[[2,2],[3,2],[3,3],[2,2]]"), kUnit).empty());
    // Touching an edge only leaves no area worth a ring.
    EXPECT_TRUE(qlexample::clipRing(ringOf("[[1,0],[2,0],[2,1],[1,1],[1,0]]"), kUnit).empty());
}

TEST(ClipLine, CrossingTheBoxIsCutAtBothEdges) {
    const auto pieces = qlexample::clipLine({{-1.0, 0.5}, {2.0, 0.5}}, kUnit);
    ASSERT_EQ(pieces.size(), 1u);
    expectPoints(pieces[0], {{0.0, 0.5}, {1.0, 0.5}});
}

TEST(ClipLine, LeavingAndComingBackGivesTwoPieces) {
    const auto pieces =
        qlexample::clipLine({{0.2, 0.5}, {0.4, 1.5}, {0.6, 1.5}, {0.8, 0.5}, {0.9, 0.5}}, kUnit);
    ASSERT_EQ(pieces.size(), 2u);
    // The edge (0.2,0.5)->(0.4,1.5) reaches y=1 at x=0.3, and (0.6,1.5)->(0.8,0.5) reaches it at
    // x=0.7.
    expectPoints(pieces[0], {{0.2, 0.5}, {0.3, 1.0}});
    expectPoints(pieces[1], {{0.7, 1.0}, {0.8, 0.5}, {0.9, 0.5}});
}

TEST(ClipLine, OutsideOrAlongTheOutsideGivesNothing) {
    EXPECT_TRUE(qlexample::clipLine({{2.0, 2.0}, {3.0, 3.0}}, kUnit).empty());
    // A line along y=2 above the box gives nothing, and so does a single point.
    EXPECT_TRUE(qlexample::clipLine({{-1.0, 2.0}, {2.0, 2.0}}, kUnit).empty());
    EXPECT_TRUE(qlexample::clipLine({{0.5, 0.5}}, kUnit).empty());
}

}  // namespace
