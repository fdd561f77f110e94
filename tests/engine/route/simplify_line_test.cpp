#include "ql3d/route/simplify_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ql3d::P2;

std::vector<P2> simplified(std::vector<P2> line, double tolerance) {
    ql3d::simplifyLine(&line, tolerance);
    return line;
}

TEST(SimplifyLineTest, DropsPointsWithinTheToleranceOfTheChord) {
    EXPECT_EQ(simplified({{0, 0}, {10, 0}, {20, 1.5}, {30, 0}, {40, -1}, {50, 0}}, 2.0),
              (std::vector<P2>{{0, 0}, {50, 0}}));
    EXPECT_EQ(simplified({{0, 0}, {10, 0}, {20, 2.5}, {30, 0}, {40, 0}}, 2.0),
              (std::vector<P2>{{0, 0}, {20, 2.5}, {40, 0}}));
    // Exactly the tolerance away is not more than it.
    EXPECT_EQ(simplified({{0, 0}, {20, 2}, {40, 0}}, 2.0), (std::vector<P2>{{0, 0}, {40, 0}}));
}

TEST(SimplifyLineTest, SplitsAtTheFarthestPointAndRecursesIntoBothHalves) {
    // The corner is kept first, then the bump on the second half.
    const std::vector<P2> line{{0, 0}, {50, 0}, {50, 20}, {50, 40}, {56, 60}, {50, 80}};
    EXPECT_EQ(simplified(line, 2.0),
              (std::vector<P2>{{0, 0}, {50, 0}, {50, 40}, {56, 60}, {50, 80}}));
}

TEST(SimplifyLineTest, KeepsTheTurnOfAnOutAndBackAlongAStraightRoad) {
    // The turning point lies on the line through the chord, but 50 m beyond its end.
    EXPECT_EQ(simplified({{0, 0}, {50, 0}, {100, 0}, {50, 0}}, 2.0),
              (std::vector<P2>{{0, 0}, {100, 0}, {50, 0}}));
    // Before the chord's start likewise.
    EXPECT_EQ(simplified({{50, 0}, {0, 0}, {100, 0}}, 2.0),
              (std::vector<P2>{{50, 0}, {0, 0}, {100, 0}}));
}

TEST(SimplifyLineTest, ALoopIsMeasuredFromItsStart) {
    // First and last point coincide: distances are taken to that point.
    EXPECT_EQ(simplified({{0, 0}, {10, 0}, {10, 10}, {0, 1}, {0, 0}}, 2.0),
              (std::vector<P2>{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
}

TEST(SimplifyLineTest, TheFirstOfEqualMaximaWins) {
    // Both inner points lie 5 m off; keeping the first leaves the second 2.4 m off.
    EXPECT_EQ(simplified({{0, 0}, {10, 5}, {20, 5}, {30, 0}}, 4.9),
              (std::vector<P2>{{0, 0}, {10, 5}, {30, 0}}));
}

TEST(SimplifyLineTest, ShortLinesStayAsTheyAre) {
    EXPECT_EQ(simplified({{0, 0}, {0, 0}}, 2.0), (std::vector<P2>{{0, 0}, {0, 0}}));
    EXPECT_EQ(simplified({}, 2.0), std::vector<P2>{});
}

}  // namespace
