#include "ql3d/route/remove_spurs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using ql3d::P2;

std::vector<P2> cleaned(std::vector<P2> line) {
    ql3d::removeSpurs(&line, 30.0, 120.0);
    return line;
}

// Points from a to b every `step` metres, a included, b left out.
void walk(std::vector<P2>* line, P2 a, P2 b, double step) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    const int n = static_cast<int>(std::round(length / step));
    for (int k = 0; k < n; ++k) line->push_back({a.x + dx * k / n, a.y + dy * k / n});
}

TEST(RemoveSpursTest, CutsTheSpikeAtASnappedStation) {
    // The route runs east, turns into a side street to the station 10 m north and back.
    const std::vector<P2> line{{-50, 0}, {0, 0}, {0, 10}, {0, 0}, {50, 0}};
    EXPECT_EQ(cleaned(line), (std::vector<P2>{{-50, 0}, {0, 0}, {50, 0}}));
}

TEST(RemoveSpursTest, CutsAShortSpikeThatRetracesSeveralNodes) {
    // A 24 m dead end noded every 4 m, entered and left again.
    std::vector<P2> line{{-50, 0}};
    walk(&line, {0, 0}, {0, 24}, 4.0);
    walk(&line, {0, 24}, {0, 0}, 4.0);
    walk(&line, {0, 0}, {50, 0}, 50.0);
    line.push_back({50, 0});
    EXPECT_EQ(cleaned(line), (std::vector<P2>{{-50, 0}, {0, 0}, {50, 0}}));
}

TEST(RemoveSpursTest, KeepsTheTipOfALongDeadEndOnADenselyNodedStreet) {
    // Stations A, B, A: out along a 100 m dead end with a node every 2 m and back.
    std::vector<P2> line;
    walk(&line, {0, 0}, {0, 100}, 2.0);
    walk(&line, {0, 100}, {0, 0}, 2.0);
    line.push_back({0, 0});
    EXPECT_EQ(cleaned(line), line);

    // The same excursion in the middle of a route.
    std::vector<P2> through{{-80, 0}};
    walk(&through, {0, 0}, {0, 100}, 2.0);
    walk(&through, {0, 100}, {0, 0}, 2.0);
    through.push_back({0, 0});
    through.push_back({80, 0});
    EXPECT_EQ(cleaned(through), through);
}

TEST(RemoveSpursTest, ASpikeBeyondALongExcursionIsStillCut) {
    // A 100 m dead end first, then a 10 m spike at a later station.
    std::vector<P2> line;
    walk(&line, {0, 0}, {0, 100}, 2.0);
    walk(&line, {0, 100}, {0, 0}, 2.0);
    const std::vector<P2> head = line;
    line.insert(line.end(), {{0, 0}, {100, 0}, {100, -10}, {100, 0}, {200, 0}});
    std::vector<P2> expected = head;
    expected.insert(expected.end(), {{0, 0}, {100, 0}, {200, 0}});
    EXPECT_EQ(cleaned(line), expected);
}

TEST(RemoveSpursTest, RemovesRepeatedPointsButKeepsTheEnds) {
    EXPECT_EQ(cleaned({{0, 0}, {0, 0}, {10, 0}, {10, 0}, {20, 0}, {20, 0}}),
              (std::vector<P2>{{0, 0}, {10, 0}, {20, 0}, {20, 0}}));
}

TEST(RemoveSpursTest, CutsASharpTurnNextToAShortLeg) {
    EXPECT_EQ(cleaned({{0, 0}, {100, 0}, {90, 1}}), (std::vector<P2>{{0, 0}, {90, 1}}));
}

TEST(RemoveSpursTest, KeepsGentleTurnsAndTurnsBetweenLongLegs) {
    const std::vector<P2> zigzag{{0, 0}, {10, 0}, {15, 8}, {25, 8}};  // 58 degree turns
    EXPECT_EQ(cleaned(zigzag), zigzag);
    const std::vector<P2> hairpin{{0, 0}, {100, 0}, {0, 5}};  // legs of 100 m
    EXPECT_EQ(cleaned(hairpin), hairpin);
}

TEST(RemoveSpursTest, FewPointsAndUnusableInputsStayAsTheyAre) {
    EXPECT_EQ(cleaned({{0, 0}, {0, 0}}), (std::vector<P2>{{0, 0}, {0, 0}}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<P2> line{{0, 0}, {0, 10}, {0, 0}, {50, 0}};
    const std::vector<P2> original = line;
    ql3d::removeSpurs(&line, nan, 120.0);
    EXPECT_EQ(line, original);
    ql3d::removeSpurs(&line, 30.0, nan);
    EXPECT_EQ(line, original);
    ql3d::removeSpurs(nullptr, 30.0, 120.0);
}

}  // namespace
