#include "ql3d/route/remove_spurs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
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

TEST(RemoveSpursTest, ASpikeIsChargedOnlyWithItsOwnShortening) {
    // Two spikes at one node, 25 m and 12 m: together longer than the 60 m an excursion may
    // lose, each alone well within it.
    EXPECT_EQ(cleaned({{0, 0}, {100, 0}, {100, 25}, {100, 0}, {100, 12}, {100, 0}, {300, 0}}),
              (std::vector<P2>{{0, 0}, {100, 0}, {300, 0}}));
}

TEST(RemoveSpursTest, KeepsACornerWhoseNewNeighbourIsCutNext) {
    // (-13.54, 3.54) and (6.46, 3.54) are spike tips; the corner (-10, 0) lies 2.5 m off the
    // chord to the end and turns by only 45 degrees towards it.
    EXPECT_EQ(cleaned({{0, 0}, {-10, 0}, {-13.54, 3.54}, {6.46, 3.54}, {-13.54, 3.54}}),
              (std::vector<P2>{{0, 0}, {-10, 0}, {-13.54, 3.54}}));
}

TEST(RemoveSpursTest, ADeadEndStaysWhileASpikeAtTheSameNodeIsCut) {
    // At the node (100, 0): a 12 m spike, then a 50 m dead end noded every 5 m.
    std::vector<P2> line{{0, 0}, {100, 0}, {100, 12}};
    std::vector<P2> expected{{0, 0}};
    std::vector<P2> deadEnd;
    walk(&deadEnd, {100, 0}, {100, -50}, 5.0);
    walk(&deadEnd, {100, -50}, {100, 0}, 5.0);
    line.insert(line.end(), deadEnd.begin(), deadEnd.end());
    expected.insert(expected.end(), deadEnd.begin(), deadEnd.end());
    line.insert(line.end(), {{100, 0}, {300, 0}});
    expected.insert(expected.end(), {{100, 0}, {300, 0}});
    EXPECT_EQ(cleaned(line), expected);
}

// The rule itself: passes over the line until one removes nothing.
std::vector<P2> byTheRule(std::vector<P2> line, double maxLeg, double angleDegrees) {
    const double c = std::cos(angleDegrees * std::numbers::pi / 180.0);
    bool removed = true;
    while (removed && line.size() >= 3) {
        removed = false;
        std::vector<P2> out{line.front()};
        for (size_t i = 1; i + 1 < line.size(); ++i) {
            const P2 q = out.back();
            const double ux = line[i].x - q.x;
            const double uy = line[i].y - q.y;
            const double wx = line[i + 1].x - line[i].x;
            const double wy = line[i + 1].y - line[i].y;
            const double u = std::hypot(ux, uy);
            const double w = std::hypot(wx, wy);
            if (u < 1e-6 ||
                (w > 1e-6 && std::min(u, w) < maxLeg && (ux * wx + uy * wy) / (u * w) < c)) {
                removed = true;
                continue;
            }
            out.push_back(line[i]);
        }
        out.push_back(line.back());
        line = std::move(out);
    }
    return line;
}

std::string text(const std::vector<P2>& line) {
    std::string out;
    for (const P2& q : line) out += "(" + std::to_string(q.x) + ", " + std::to_string(q.y) + ") ";
    return out;
}

// Whether every point of `part` appears in `whole`, in the same order.
bool isSubsequence(const std::vector<P2>& part, const std::vector<P2>& whole) {
    size_t k = 0;
    for (const P2& q : whole) {
        if (k < part.size() && part[k] == q) ++k;
    }
    return k == part.size();
}

// A random walk over a 5 m lattice that often turns back on itself, at most `maxLength` long.
std::vector<P2> randomLine(std::mt19937_64* random, size_t maxPoints, double maxLength) {
    const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    const int dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    std::vector<P2> points{{0, 0}};
    double length = 0.0;
    const size_t count = 3 + (*random)() % (maxPoints - 2);
    while (points.size() < count) {
        const int d = static_cast<int>((*random)() % 8);
        const double step = 5.0 * static_cast<double>(1 + (*random)() % 3);
        const P2 next{points.back().x + step * dx[d], points.back().y + step * dy[d]};
        const double leg = std::hypot(next.x - points.back().x, next.y - points.back().y);
        if (length + leg > maxLength) break;
        length += leg;
        points.push_back(next);
        // Back to the point before, sometimes: a spike.
        if ((*random)() % 3 == 0 && points.size() >= 3 && points.size() < count) {
            const P2 back = points[points.size() - 2];
            length += leg;
            if (length > maxLength) break;
            points.push_back(back);
        }
    }
    return points;
}

TEST(RemoveSpursTest, DoesWhatTheRuleDoesOnLinesTooShortForAnExcursion) {
    // Shorter than the 60 m an excursion may lose, so nothing is put back.
    std::mt19937_64 random(19);
    for (int line = 0; line < 20000; ++line) {
        const std::vector<P2> points = randomLine(&random, 12, 59.0);
        if (points.size() < 3) continue;
        const std::vector<P2> expected = byTheRule(points, 30.0, 120.0);
        ASSERT_EQ(cleaned(points), expected) << "line " << line << ": " << text(points);
    }
}

TEST(RemoveSpursTest, KeepsEveryPointTheRuleKeepsOnRandomLines) {
    // Long enough for dead ends that are put back whole.
    std::mt19937_64 random(23);
    size_t putBack = 0;
    for (int line = 0; line < 20000; ++line) {
        const std::vector<P2> points = randomLine(&random, 40, 400.0);
        if (points.size() < 3) continue;
        const std::vector<P2> expected = byTheRule(points, 30.0, 120.0);
        const std::vector<P2> actual = cleaned(points);
        ASSERT_TRUE(isSubsequence(expected, actual))
            << "line " << line << ": " << text(points) << " keeps " << text(actual) << ", the rule "
            << text(expected);
        if (actual.size() > expected.size()) ++putBack;
    }
    EXPECT_GT(putBack, 0u);  // the lines do hold excursions that the rule alone would cut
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
