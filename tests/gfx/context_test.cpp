/*
 * Checks gfx::Context drawing into a gfx::Image: its starting state, non-zero filling, circle
 * direction and size, compositing, clipping, transforms, save and restore, stroke caps and joins,
 * vertices far outside the image, and non-finite input. Colours are written as 0xAARRGGBB, and the
 * helpers from pixels.hpp read the results. Most tests close a context's scope before reading the
 * image, and the far-vertex cases compare against the same shape drawn with near vertices.
 */
#include "gfx/context.hpp"

#include "pixels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using gfxtest::alphaOf;
using gfxtest::inkOf;
using gfxtest::maxDifference;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint32_t kRed = 0xFFFF0000u;

// A failed allocation is reported as a test failure, but the image is still returned and the test
// goes on.
gfx::Image blank(int width, int height) {
    gfx::Image image;
    EXPECT_TRUE(image.create(width, height));
    return image;
}

// With y pointing down, the clockwise order runs right, down, then left; the other order traces
// the same square the opposite way, which flips its winding sign.
gfx::Path rect(double x0, double y0, double x1, double y1, bool clockwise = true) {
    gfx::Path path;
    path.moveTo(x0, y0);
    if (clockwise) {
        path.lineTo(x1, y0);
        path.lineTo(x1, y1);
        path.lineTo(x0, y1);
    } else {
        path.lineTo(x0, y1);
        path.lineTo(x1, y1);
        path.lineTo(x1, y0);
    }
    path.close();
    return path;
}

TEST(Context, StartsWithWidthOneAndMiterLimitFour) {
    gfx::Image image = blank(4, 4);
    gfx::Context ctx(image);
    ASSERT_TRUE(ctx.valid());
    EXPECT_EQ(ctx.state().strokeWidth, 1.0);
    EXPECT_EQ(ctx.state().miterLimit, 4.0);
    EXPECT_EQ(ctx.state().cap, gfx::StrokeCap::Butt);
    EXPECT_EQ(ctx.state().join, gfx::StrokeJoin::Miter);
    EXPECT_EQ(ctx.state().compOp, gfx::CompOp::SrcOver);
}

// There are no pixels to draw on, so these calls must simply return without crashing.
TEST(Context, EmptyImageGivesAnInvalidContextThatDrawsNothing) {
    gfx::Image image;
    gfx::Context ctx(image);
    EXPECT_FALSE(ctx.valid());
    ctx.fillAll();
    ctx.fillPath(rect(0, 0, 1, 1));
}

// Pixel k spans k to k+1, so the edges 10..30 and 5..20 cover columns 10..29 and rows 5..19, 20 ×
// 15 = 300 pixels with no partial coverage.
TEST(Context, FillsPixelAlignedRectangleExactly) {
    gfx::Image image = blank(40, 30);
    {
        gfx::Context ctx(image);
        ctx.setFillColor(gfx::Rgba32(kRed));
        ctx.fillPath(rect(10, 5, 30, 20));
    }
    const gfxtest::Ink ink = inkOf(image);
    EXPECT_EQ(ink.x0, 10);
    EXPECT_EQ(ink.x1, 29);
    EXPECT_EQ(ink.y0, 5);
    EXPECT_EQ(ink.y1, 19);
    EXPECT_EQ(ink.count, 20 * 15);
    EXPECT_EQ(image.pixel(15, 10), kRed);
}

TEST(Context, ColourGivenWithThePathLeavesTheStateAlone) {
    gfx::Image image = blank(10, 10);
    gfx::Context ctx(image);
    ctx.fillPath(rect(0, 0, 5, 10), gfx::Rgba32(kRed));
    ctx.strokePath(rect(7, 2, 8, 8), gfx::Rgba32(0xFF00FF00u));
    EXPECT_EQ(image.pixel(2, 2), kRed);
    // The one-wide line at x = 7 spans 6.5 to 7.5 and covers pixel 7 only in part, so its alpha is
    // masked off and only the colour is compared.
    EXPECT_EQ(image.pixel(7, 5) & 0x00FFFFFFu, 0x0000FF00u);
    EXPECT_EQ(ctx.state().fillColor.value, 0xFF000000u);
    EXPECT_EQ(ctx.state().strokeColor.value, 0xFF000000u);
}

TEST(Context, FillsWithNonZeroWinding) {
    gfx::Image image = blank(40, 40);
    {
        gfx::Context ctx(image);
        gfx::Path path = rect(0, 0, 30, 30);
        path.moveTo(10, 10);  // same direction: winding 2 inside, still filled
        path.lineTo(20, 10);
        path.lineTo(20, 20);
        path.lineTo(10, 20);
        path.close();
        ctx.fillPath(path);
    }
    EXPECT_EQ(alphaOf(image.pixel(15, 15)), 255u);
}

// The circle runs clockwise: inside a counter-clockwise square it cuts a hole, inside a
// clockwise one it adds to the winding.
TEST(Context, CircleIsClockwise) {
    // Pixel (43, 30) lies inside the radius-15 circle, (46, 30) and (30, 13) outside it but inside
    // the square; a counter-clockwise square winds -1 and the circle +1, giving 0 and a hole.
    for (bool squareClockwise : {false, true}) {
        gfx::Image image = blank(60, 60);
        {
            gfx::Context ctx(image);
            gfx::Path path = rect(0, 0, 60, 60, squareClockwise);
            path.addCircle(30, 30, 15);
            ctx.fillPath(path);
        }
        EXPECT_EQ(alphaOf(image.pixel(30, 30)), squareClockwise ? 255u : 0u);
        EXPECT_EQ(alphaOf(image.pixel(30 + 13, 30)), squareClockwise ? 255u : 0u);
        EXPECT_EQ(alphaOf(image.pixel(30 + 16, 30)), 255u);
        EXPECT_EQ(alphaOf(image.pixel(30, 30 - 17)), 255u);
    }
}

TEST(Context, CircleHasItsRadius) {
    gfx::Image image = blank(60, 60);
    {
        gfx::Context ctx(image);
        gfx::Path path;
        path.addCircle(30, 30, 20);
        ctx.fillPath(path);
    }
    const gfxtest::Ink ink = inkOf(image);
    // A radius of 20 about 30 spans 10 to 50, so the inked columns are 10..49, and the covered
    // area must come within 2 of π·400 ≈ 1256.6.
    EXPECT_EQ(ink.x0, 10);
    EXPECT_EQ(ink.x1, 49);
    EXPECT_NEAR(gfxtest::coverage(image), std::numbers::pi * 400.0, 2.0);
}

TEST(Context, SourceCopyReplacesAndSourceOverBlends) {
    for (gfx::CompOp op : {gfx::CompOp::SrcOver, gfx::CompOp::SrcCopy}) {
        gfx::Image image = blank(8, 8);
        {
            gfx::Context ctx(image);
            ctx.setFillColor(gfx::Rgba32(kRed));
            ctx.fillAll();
            ctx.setCompOp(op);
            ctx.setFillColor(gfx::Rgba32(0x800000FFu));  // half-transparent blue
            ctx.fillPath(rect(0, 0, 4, 8));
        }
        // Source copy stores the blue as given: alpha 128, blue about 128, no red. Source over
        // keeps full alpha and leaves red at 255·(1 − 128/255) ≈ 127.
        const std::uint32_t left = image.pixel(1, 1);
        EXPECT_EQ(image.pixel(6, 1), kRed);
        if (op == gfx::CompOp::SrcCopy) {
            EXPECT_EQ(alphaOf(left), 128u);
            EXPECT_EQ((left >> 16) & 0xFF, 0u);
            EXPECT_NEAR(static_cast<int>(left & 0xFF), 128, 1);
        } else {
            EXPECT_EQ(alphaOf(left), 255u);
            EXPECT_NEAR(static_cast<int>((left >> 16) & 0xFF), 127, 1);
            EXPECT_NEAR(static_cast<int>(left & 0xFF), 128, 1);
        }
    }
}

TEST(Context, ClipsToRectangleAndClearsWithinIt) {
    gfx::Image image = blank(40, 40);
    {
        gfx::Context ctx(image);
        ctx.fillAll();
        ctx.save();
        // The clip covers columns 10..24 and rows 12..17; each check sits just inside or just
        // outside one of its edges.
        ctx.clipToRect(10, 12, 15, 6);
        ctx.clearAll();
        ctx.restore();
    }
    EXPECT_EQ(alphaOf(image.pixel(9, 14)), 255u);
    EXPECT_EQ(alphaOf(image.pixel(10, 12)), 0u);
    EXPECT_EQ(alphaOf(image.pixel(24, 17)), 0u);
    EXPECT_EQ(alphaOf(image.pixel(25, 17)), 255u);
    EXPECT_EQ(alphaOf(image.pixel(24, 18)), 255u);
}

// A width of NaN, zero or below zero leaves an empty clip, so neither fillAll nor fillPath may ink
// a pixel.
TEST(Context, InvalidClipClipsEverythingAway) {
    for (double w : {kNaN, 0.0, -5.0}) {
        gfx::Image image = blank(10, 10);
        {
            gfx::Context ctx(image);
            ctx.clipToRect(0, 0, w, 10);
            ctx.fillAll();
            ctx.fillPath(rect(0, 0, 10, 10));
        }
        EXPECT_TRUE(inkOf(image).empty());
    }
}

TEST(Context, TranslatesThenRotatesClockwise) {
    gfx::Image image = blank(60, 60);
    {
        gfx::Context ctx(image);
        ctx.translate(50, 0);
        // After translate and rotate, a point (x, y) lands at (50 − y, x): the 10 × 5 rectangle
        // covers x 45..50 and y 0..10, that is columns 45..49 and rows 0..9.
        ctx.rotate(std::numbers::pi / 2);
        ctx.fillPath(rect(0, 0, 10, 5));  // x axis now points down, y axis to the left
    }
    const gfxtest::Ink ink = inkOf(image);
    EXPECT_EQ(ink.x0, 45);
    EXPECT_EQ(ink.x1, 49);
    EXPECT_EQ(ink.y0, 0);
    EXPECT_EQ(ink.y1, 9);
}

TEST(Context, ClipFollowsTheTransform) {
    gfx::Image image = blank(60, 60);
    {
        gfx::Context ctx(image);
        ctx.translate(30, 30);
        ctx.rotate(std::numbers::pi / 4);
        // The clip keeps its rotated shape after the transform is reset; its tips lie 10·√2 ≈ 14.1
        // from (30, 30), so (30, 18) at 12 is inside while (39, 39), 9 along each axis, falls
        // outside the diamond.
        ctx.clipToRect(-10, -10, 20, 20);
        ctx.resetTransform();
        ctx.fillAll();
    }
    // A diamond: its tips lie on the axes through the centre, its corners are empty.
    EXPECT_EQ(alphaOf(image.pixel(30, 30 - 12)), 255u);
    EXPECT_EQ(alphaOf(image.pixel(30 + 12, 30)), 255u);
    EXPECT_EQ(alphaOf(image.pixel(30 + 9, 30 + 9)), 0u);
}

TEST(Context, SaveAndRestoreKeepTheWholeState) {
    gfx::Image image = blank(20, 20);
    gfx::Context ctx(image);
    ctx.save();
    ctx.translate(3, 4);
    ctx.rotate(1.0);
    ctx.setStrokeWidth(7);
    ctx.setMiterLimit(2);
    ctx.setStrokeCap(gfx::StrokeCap::Round);
    ctx.setStrokeJoin(gfx::StrokeJoin::Round);
    ctx.setFillColor(gfx::Rgba32(kRed));
    ctx.setStrokeColor(gfx::Rgba32(kRed));
    ctx.setCompOp(gfx::CompOp::SrcCopy);
    ctx.clipToRect(0, 0, 1, 1);
    ctx.restore();
    EXPECT_EQ(ctx.state().strokeWidth, 1.0);
    EXPECT_EQ(ctx.state().miterLimit, 4.0);
    EXPECT_EQ(ctx.state().cap, gfx::StrokeCap::Butt);
    EXPECT_EQ(ctx.state().join, gfx::StrokeJoin::Miter);
    EXPECT_EQ(ctx.state().fillColor.value, 0xFF000000u);
    EXPECT_EQ(ctx.state().compOp, gfx::CompOp::SrcOver);
    // e, which carries the x translation, and b, nonzero under the earlier rotation, are both back
    // to zero.
    EXPECT_EQ(ctx.transform().e, 0.0);
    EXPECT_EQ(ctx.transform().b, 0.0);
    ctx.restore();  // unmatched: ignored
    ctx.fillAll();  // the clip is gone too
    EXPECT_EQ(alphaOf(image.pixel(19, 19)), 255u);
}

// A horizontal line 20 px long, 10 px wide: the caps decide what lies beyond its ends.
TEST(Context, StrokeCaps) {
    // Expected coverage for each cap at (16, 20), just before the start, and at (15, 15),
    // diagonally off it.
    struct Case {
        gfx::StrokeCap cap;
        bool coversBeforeStart;
        bool coversDiagonal;
    };
    for (Case c :
         {Case{gfx::StrokeCap::Butt, false, false}, Case{gfx::StrokeCap::Round, true, false},
          Case{gfx::StrokeCap::Square, true, true}}) {
        gfx::Image image = blank(60, 40);
        {
            gfx::Context ctx(image);
            ctx.setStrokeWidth(10);
            ctx.setStrokeCap(c.cap);
            gfx::Path path;
            path.moveTo(20, 20);
            path.lineTo(40, 20);
            ctx.strokePath(path);
        }
        // Round adds a half disc of radius 5, reaching pixel 16 (centre 16.5, 3.5 away) but not
        // (15, 15), whose centre is 4.5·√2 ≈ 6.4 away; square adds a 5 × 10 box covering both.
        // (30, 24) lies in every stroke's body.
        EXPECT_EQ(alphaOf(image.pixel(16, 20)) > 128, c.coversBeforeStart);
        EXPECT_EQ(alphaOf(image.pixel(15, 15)) > 128, c.coversDiagonal);
        EXPECT_EQ(alphaOf(image.pixel(30, 24)), 255u);
    }
}

// A right-angle corner: a miter fills the outer corner square, a round join cuts it off.
TEST(Context, StrokeJoins) {
    for (gfx::StrokeJoin join :
         {gfx::StrokeJoin::Miter, gfx::StrokeJoin::Round, gfx::StrokeJoin::Bevel}) {
        gfx::Image image = blank(60, 60);
        {
            gfx::Context ctx(image);
            ctx.setStrokeWidth(12);
            ctx.setStrokeJoin(join);
            gfx::Path path;
            path.moveTo(10, 30);
            path.lineTo(30, 30);
            path.lineTo(30, 50);
            ctx.strokePath(path);
        }
        // The outer corner is the upper right, x 30..36 and y 24..30 for a miter, which the
        // default limit of 4 keeps since a right angle needs √2. Pixel (35, 24), 7.8 from the
        // corner, lies outside the round join and beyond the bevel cut x − y = 6; (33, 26), 4.9
        // away, is inside the round join but still beyond the bevel.
        EXPECT_EQ(alphaOf(image.pixel(35, 24)) > 128, join == gfx::StrokeJoin::Miter);
        EXPECT_EQ(alphaOf(image.pixel(33, 26)) > 128, join != gfx::StrokeJoin::Bevel);
    }
}

// Vertices at ±far, beyond Cairo's fixed point, draw what the same shape cut by hand draws.
class FarVertices : public testing::TestWithParam<double> {};

// Within the image both shapes are exactly the region above the edge y = 0.3·x + 10; the later
// small rectangle shows the context still draws after the huge path.
TEST_P(FarVertices, FillMatchesTheShapeInside) {
    const double far = GetParam();
    gfx::Image big = blank(100, 80), ref = blank(100, 80);
    {
        // y < 0.3·x + 10, with its other edges far away
        gfx::Context ctx(big);
        gfx::Path path;
        path.moveTo(-far, 0.3 * -far + 10);
        path.lineTo(far, 0.3 * far + 10);
        path.lineTo(far, -far);
        path.close();
        ctx.fillPath(path);
        ctx.fillPath(rect(0, 70, 5, 75));  // drawing goes on
    }
    {
        gfx::Context ctx(ref);
        gfx::Path path;
        path.moveTo(-100, 0.3 * -100 + 10);
        path.lineTo(200, 0.3 * 200 + 10);
        path.lineTo(200, -200);
        path.lineTo(-100, -200);
        path.close();
        ctx.fillPath(path);
        ctx.fillPath(rect(0, 70, 5, 75));
    }
    EXPECT_LE(maxDifference(big, ref), 2u);
    EXPECT_EQ(alphaOf(big.pixel(2, 72)), 255u);
}

TEST_P(FarVertices, StrokeMatchesTheLineInside) {
    const double far = GetParam();
    gfx::Image big = blank(100, 80), ref = blank(100, 80);
    for (gfx::Image* image : {&big, &ref}) {
        // Both lines pass through (0, 20) with slope 0.4; the reference reaches x = ±200, the
        // tested line x = ±far.
        const double t = image == &big ? far / 100.0 : 2.0;
        gfx::Context ctx(*image);
        ctx.setStrokeWidth(6);
        gfx::Path path;
        path.moveTo(-100 * t, 20 - 40 * t);
        path.lineTo(100 * t, 20 + 40 * t);
        ctx.strokePath(path);
    }
    EXPECT_FALSE(inkOf(big).empty());
    EXPECT_LE(maxDifference(big, ref), 2u);
}

TEST_P(FarVertices, HugeCircleIsItsArcInside) {
    const double far = GetParam();
    gfx::Image big = blank(100, 80), ref = blank(100, 80);
    {
        gfx::Context ctx(big);
        gfx::Path path;
        path.addCircle(50, 30 + far, far);
        ctx.fillPath(path);
    }
    {
        gfx::Context ctx(ref);
        // The circle's top touches y = 30 at x = 50, so inside the image it should match a
        // rectangle filling everything below y = 30.
        ctx.fillPath(rect(-10, 30, 110, 90));
    }
    // Over 100 px an arc of this radius bends by under 1/1000 px.
    EXPECT_LE(maxDifference(big, ref), 2u);
}

INSTANTIATE_TEST_SUITE_P(Clip, FarVertices, testing::Values(1e7, 1e9, 1e12));

// Arms reaching far out of the image, the corner just above it: the miter tip still shows,
// exactly as when the whole corner lies inside a taller image.
TEST(Context, StrokeStaysExactUnderTheClip) {
    // The arms lean 0.5 across per 1 down, so the corner's half angle is about 26.6°; its miter
    // ratio 1/sin(26.6°) ≈ 2.24 stays under 4, putting the tip 5 · 2.24 ≈ 11.2 below the corner at
    // y = −5. The tall image draws the same shape 100 lower, so its rows 100..159 match the small
    // image's 0..59.
    gfx::Image small = blank(100, 60), tall = blank(100, 160);
    for (gfx::Image* image : {&small, &tall}) {
        gfx::Context ctx(*image);
        if (image == &tall) ctx.translate(0, 100);
        ctx.setStrokeWidth(10);
        gfx::Path path;
        path.moveTo(50 - 0.5e9, -1e9);
        path.lineTo(50, -5);
        path.lineTo(50 + 0.5e9, -1e9);
        ctx.strokePath(path);
    }
    // inkRows counts rows of the small image holding any nonzero pixel; worst keeps the largest
    // alpha gap between matching pixels.
    int inkRows = 0;
    unsigned worst = 0;
    for (int y = 0; y < 60; ++y) {
        bool any = false;
        for (int x = 0; x < 100; ++x) {
            const std::uint32_t a = small.pixel(x, y), b = tall.pixel(x, y + 100);
            any = any || a != 0;
            const int da = static_cast<int>(alphaOf(a)) - static_cast<int>(alphaOf(b));
            worst = std::max(worst, static_cast<unsigned>(std::abs(da)));
        }
        inkRows += any ? 1 : 0;
    }
    EXPECT_GT(inkRows, 3);  // the tip reaches about 6 px into the image
    EXPECT_LE(worst, 2u);
}

// An open line leaving the image and coming back must not be closed by the clip.
TEST(Context, OpenLinesGetNoAddedEdges) {
    gfx::Image image = blank(60, 100);
    {
        gfx::Context ctx(image);
        ctx.setStrokeWidth(4);
        gfx::Path path;
        path.moveTo(10, 10);
        path.lineTo(1e9, 50);
        path.lineTo(10, 90);
        ctx.strokePath(path);
    }
    // Both arms run almost level near y = 10 and y = 90 across the image; (10, 50) sits between
    // them and would be inked only by an edge joining the arms.
    EXPECT_GT(alphaOf(image.pixel(10, 10)), 0u);
    EXPECT_GT(alphaOf(image.pixel(10, 90)), 0u);
    EXPECT_EQ(alphaOf(image.pixel(10, 50)), 0u);
}

// Each rejected value leaves the state as it was: the NaN translate and rotate are dropped, the
// second 1e308 step, whose sum would be infinite, is refused, and NaN stroke width and miter limit
// keep 1 and 4.
TEST(Context, NonFiniteInputChangesNothingAndDrawingGoesOn) {
    gfx::Image image = blank(20, 20);
    gfx::Context ctx(image);
    ctx.translate(kNaN, 1);
    ctx.rotate(kNaN);
    ctx.translate(1e308, 0);
    ctx.translate(1e308, 0);  // would overflow to infinity
    EXPECT_EQ(ctx.transform().e, 1e308);
    ctx.resetTransform();
    ctx.setStrokeWidth(kNaN);
    ctx.setMiterLimit(kNaN);
    EXPECT_EQ(ctx.state().strokeWidth, 1.0);
    EXPECT_EQ(ctx.state().miterLimit, 4.0);
    gfx::Path path;
    path.moveTo(kNaN, kNaN);
    path.lineTo(1e300, -1e300);
    path.lineTo(-1e300, 1e300);
    path.lineTo(std::numeric_limits<double>::max(), 0);
    // A path with a NaN start and huge points is filled and stroked without breaking the context,
    // and the small rectangle after it still inks pixel (2, 2).
    ctx.fillPath(path);
    ctx.strokePath(path);
    ctx.fillPath(rect(0, 0, 5, 5));
    EXPECT_TRUE(ctx.valid());
    EXPECT_EQ(alphaOf(image.pixel(2, 2)), 255u);
}

}  // namespace
