/*
 * Checks signedArea and cleaned on small point rings, comparing every result exactly. signedArea
 * is positive for counter-clockwise rings and zero for rings without area. cleaned drops points
 * with non-finite coordinates and consecutive exact repeats, comparing each point with the last
 * point kept.
 */
#include "ql3d/ring.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using ql3d::P2;
using Ring = std::vector<P2>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SignedArea, SignFollowsTheOrientation) {
    struct Case {
        const char* name;
        Ring ring;
        double area;
    };
    // The triangle has legs 4 and 3, so its area is 6 even though it lies away from the origin; a
    // repeated closing point adds a zero-length edge and leaves the area unchanged.
    const Case cases[] = {
        {"unit square counter-clockwise", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0},
        {"unit square clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, -1.0},
        {"closing point repeated", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 1.0},
        {"triangle away from the origin", {{10, 20}, {14, 20}, {10, 23}}, 6.0},
        {"empty", {}, 0.0},
        {"one point", {{3, 4}}, 0.0},
        {"two points", {{3, 4}, {5, -7}}, 0.0},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ql3d::signedArea(c.ring), c.area);
    }
}

TEST(Cleaned, DropsNonFinitePointsAndExactRepetitionsOnly) {
    struct Case {
        const char* name;
        Ring in;
        Ring out;
    };
    // Repeats are judged against the last kept point, so a (1,0) after a dropped NaN point still
    // goes. Points 1e-300 apart are not repeats. A single point repeated shrinks to one point
    // rather than vanishing.
    const Case cases[] = {
        {"closing point", {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}}},
        {"closing point twice", {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}}},
        {"consecutive repeats",
         {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 1}},
         {{0, 0}, {1, 0}, {1, 1}}},
        {"repeat after a dropped point",
         {{0, 0}, {1, 0}, {kNaN, 0}, {1, 0}, {1, 1}},
         {{0, 0}, {1, 0}, {1, 1}}},
        {"non-finite coordinates",
         {{kInf, 0}, {0, 0}, {1, kNaN}, {1, 0}, {-kInf, -kInf}, {1, 1}},
         {{0, 0}, {1, 0}, {1, 1}}},
        {"nearly equal points stay", {{0, 0}, {1e-300, 0}, {1, 1}}, {{0, 0}, {1e-300, 0}, {1, 1}}},
        {"collinear points stay",
         {{0, 0}, {1, 0}, {2, 0}, {1, 1}},
         {{0, 0}, {1, 0}, {2, 0}, {1, 1}}},
        {"a repetition that is not consecutive stays",
         {{0, 0}, {1, 0}, {0, 0}, {0, 1}},
         {{0, 0}, {1, 0}, {0, 0}, {0, 1}}},
        {"one point repeated", {{2, 2}, {2, 2}, {2, 2}}, {{2, 2}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ql3d::cleaned(c.in), c.out);
    }
}

}  // namespace
