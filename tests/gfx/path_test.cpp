/*
 * Tests build paths from move, line, curve, close and circle calls, then check the recorded ops
 * and points. A segment with a non-finite coordinate is dropped, a segment with no current point
 * becomes a move, and a circle needs a finite centre and a positive, finite radius.
 */
#include "gfx/path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Op = gfx::Path::Op;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Path, StartsEmptyAndClears) {
    gfx::Path path;
    EXPECT_TRUE(path.empty());
    path.moveTo(1, 2);
    path.lineTo(3, 4);
    EXPECT_FALSE(path.empty());
    path.clear();
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(path.points().empty());
}

TEST(Path, DropsNonFinitePointsAndCurves) {
    gfx::Path path;
    path.moveTo(0, 0);
    path.lineTo(kNaN, 1);
    path.lineTo(1, kInf);
    path.quadTo(1, 1, kNaN, 2);
    path.cubicTo(1, 1, 2, 2, 3, -kInf);
    path.lineTo(5, 5);
    // Only the first move and the final line remain, with points (0,0) and (5,5).
    ASSERT_EQ(path.ops(), (std::vector<Op>{Op::Move, Op::Line}));
    EXPECT_EQ(path.points()[1].x, 5);
    for (gfx::Point p : path.points()) EXPECT_TRUE(gfx::isFinite(p));
}

TEST(Path, SegmentWithoutCurrentPointStartsAFigure) {
    gfx::Path path;
    path.lineTo(2, 3);  // becomes a move
    path.lineTo(4, 5);
    path.close();
    path.lineTo(7, 7);  // after a close: a new figure from the closed one's start
    ASSERT_EQ(path.ops(), (std::vector<Op>{Op::Move, Op::Line, Op::Close, Op::Move, Op::Line}));
    // Close stores no point, so the new move is the third point and sits at (2,3), where the
    // closed figure began.
    EXPECT_EQ(path.points()[2].x, 2);
    EXPECT_EQ(path.points()[2].y, 3);
}

TEST(Path, NonFiniteMoveLeavesNoCurrentPoint) {
    gfx::Path path;
    path.moveTo(kNaN, 0);
    path.lineTo(1, 1);
    // The NaN move is dropped, so the line has no current point and becomes a move to (1,1).
    ASSERT_EQ(path.ops(), (std::vector<Op>{Op::Move}));
    EXPECT_EQ(path.points()[0].x, 1);
}

TEST(Path, CircleNeedsAPositiveFiniteRadius) {
    gfx::Path path;
    // None of these calls adds anything.
    for (double r : {0.0, -1.0, kNaN, kInf}) path.addCircle(0, 0, r);
    path.addCircle(kNaN, 0, 1);
    EXPECT_TRUE(path.empty());
    path.addCircle(3, 4, 5);
    ASSERT_EQ(path.ops(), (std::vector<Op>{Op::Circle}));
}

}  // namespace
