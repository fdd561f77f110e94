/*
 * Tests draw the word Bremen in DejaVu Sans into small images and check where the ink falls, using
 * the bounds and pixel count from inkOf. Filling and stroking go through one helper. A rotated
 * transform turns the text, a font that could not be created draws nothing, and one font used from
 * two threads gives the same pixels as a single draw.
 */
#include "gfx/context.hpp"

#include "pixels.hpp"
#include "test_fonts.hpp"

#include <gtest/gtest.h>

#include <numbers>
#include <thread>

namespace {

using gfxtest::inkOf;

// A failed load or create is recorded as a test failure, but the font is still returned.
gfx::Font dejaVu(double size) {
    gfx::FontFace face;
    EXPECT_TRUE(face.load(gfxtest::kDejaVuSans));
    gfx::Font font;
    EXPECT_TRUE(font.create(face, size));
    return font;
}

// The point (10, 40) is where the baseline starts; stroke width and join only affect the stroked
// case.
gfx::Image drawText(const gfx::Font& font, bool stroke, double width = 1.0) {
    gfx::Image image;
    EXPECT_TRUE(image.create(120, 60));
    gfx::Context ctx(image);
    ctx.setStrokeWidth(width);
    ctx.setStrokeJoin(gfx::StrokeJoin::Round);
    if (stroke) {
        ctx.strokeText({10, 40}, font, "Bremen");
    } else {
        ctx.fillText({10, 40}, font, "Bremen");
    }
    return image;
}

TEST(TextDrawing, FillsInkAboveTheBaselineFromTheOrigin) {
    const gfx::Font font = dejaVu(20);
    const gfx::Image image = drawText(font, false);
    const gfxtest::Ink ink = inkOf(image);
    ASSERT_FALSE(ink.empty());
    // Ink starts at the origin's x, give or take up to 3 pixels of the first glyph's side bearing.
    EXPECT_GE(ink.x0, 10);
    EXPECT_LE(ink.x0, 13);
    // The right edge stays within the measured advance plus one pixel of slack.
    EXPECT_LE(ink.x1, 10 + static_cast<int>(gfx::measureText(font, "Bremen")) + 1);
    EXPECT_LE(ink.y1, 40);  // no descenders in "Bremen" but the g
    // Nothing rises above the baseline by more than the ascent, rounded down, plus one pixel.
    EXPECT_GE(ink.y0, 40 - static_cast<int>(font.metrics().ascent) - 1);
}

TEST(TextDrawing, StrokedOutlinesMakeAHalo) {
    const gfx::Font font = dejaVu(20);
    const gfxtest::Ink filled = inkOf(drawText(font, false));
    const gfxtest::Ink halo = inkOf(drawText(font, true, 4.0));
    // A 4-pixel stroke reaches past the outline on both sides, so it covers more pixels and
    // extends further left and right.
    EXPECT_GT(halo.count, filled.count);
    EXPECT_LT(halo.x0, filled.x0);
    EXPECT_GT(halo.x1, filled.x1);
}

TEST(TextDrawing, FollowsTheTransform) {
    const gfx::Font font = dejaVu(20);
    gfx::Image image;
    ASSERT_TRUE(image.create(60, 120));
    {
        gfx::Context ctx(image);
        ctx.translate(30, 10);
        ctx.rotate(std::numbers::pi / 2);  // text runs downwards
        ctx.fillText({0, 0}, font, "Bremen");
    }
    const gfxtest::Ink ink = inkOf(image);
    ASSERT_FALSE(ink.empty());
    // Turned a quarter turn, the word is more than 55 pixels tall and less than 25 wide.
    EXPECT_GT(ink.y1 - ink.y0, 55);
    EXPECT_LT(ink.x1 - ink.x0, 25);
    EXPECT_GE(ink.x0, 30 - 3);  // ascenders lie to the right of the baseline now
}

TEST(TextDrawing, EmptyFaceDrawsNothing) {
    gfx::Font font;
    // create refuses a default face, which leaves the font empty.
    ASSERT_FALSE(font.create(gfx::FontFace(), 20));
    EXPECT_TRUE(inkOf(drawText(font, false)).empty());
    EXPECT_TRUE(inkOf(drawText(font, true, 3.0)).empty());
}

TEST(TextDrawing, TwoThreadsShareOneFace) {
    const gfx::Font font = dejaVu(18);
    const gfx::Image sequential = drawText(font, false);
    gfx::Image a, b;
    std::thread first([&] {
        for (int i = 0; i < 20; ++i) a = drawText(font, false);
    });
    std::thread second([&] {
        for (int i = 0; i < 20; ++i) b = drawText(font, false);
    });
    first.join();
    second.join();
    // The last image from each thread must match the single draw pixel for pixel.
    EXPECT_EQ(a.pixels(), sequential.pixels());
    EXPECT_EQ(b.pixels(), sequential.pixels());
}

}  // namespace
