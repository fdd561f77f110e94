/*
 * Checks that clipConvex keeps the part of a polygon where a·x + b·y + c is at least zero, using a
 * table that gives the expected output ring for each ring and line.
 */
#include "ql3d/clip_convex.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ql3d::P2;
using Ring = std::vector<P2>;

TEST(ClipConvex, KeepsThePartOnThePositiveSide) {
    const Ring triangle{{0, 0}, {1, 0}, {0, 1}};
    const Ring square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    struct Case {
        const char* name;
        Ring in;
        // The kept side is where a·x + b·y + c >= 0; for example a = 1, b = 0, c = -0.5 keeps x >=
        // 0.5.
        double a, b, c;
        Ring out;
    };
    const Case cases[] = {
        {"wholly inside", triangle, 1, 0, 5, triangle},
        {"wholly outside", triangle, 1, 0, -5, {}},
        {"x >= 0.5", triangle, 1, 0, -0.5, {{0.5, 0}, {1, 0}, {0.5, 0.5}}},
        {"x <= 0.5", triangle, -1, 0, 0.5, {{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 1}}},
        {"edge on the line is inside", triangle, 1, 0, 0, triangle},
        {"diagonal through two corners", square, -1, 1, 0, {{0, 0}, {2, 2}, {0, 2}}},
        {"only a vertex on the line", triangle, -1, -1, 0, {{0, 0}}},
        {"vertex on the line between inside and outside",
         {{0, 0}, {1, 0}, {-1, 1}},
         1,
         0,
         0,
         {{0, 0}, {1, 0}, {0, 0.5}}},
        {"empty", {}, 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stray point shows that clipConvex replaces the output rather than appending to it.
        Ring out{{9, 9}};
        ql3d::clipConvex(c.in, c.a, c.b, c.c, out);
        EXPECT_EQ(out, c.out);
    }
}

}  // namespace
