#include "gfx/text_shaping.hpp"

#include "shaped.hpp"
#include "test_fonts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using gfxtest::fontFrom;

std::uint32_t glyphOf(const gfx::Font& font, const std::string& text) {
    gfx::GlyphRun run;
    EXPECT_TRUE(gfx::shapeText(font, text, run));
    EXPECT_EQ(run.glyphs.size(), 1u) << text;
    return run.glyphs.empty() ? 0 : run.glyphs[0].id;
}

TEST(TextShaping, MeasureIsTheSumOfShapedAdvances) {
    const gfx::Font font = fontFrom(gfxtest::kDejaVuSans);
    gfx::GlyphRun run;
    ASSERT_TRUE(gfx::shapeText(font, "Wave", run));
    ASSERT_EQ(run.glyphs.size(), 4u);
    EXPECT_FALSE(run.rightToLeft);
    EXPECT_DOUBLE_EQ(gfx::measureText(font, "Wave"), run.advance);
    // Kerning pulls "Wa" together: less than the letters measured one by one.
    EXPECT_LT(gfx::measureText(font, "Wa"),
              gfx::measureText(font, "W") + gfx::measureText(font, "a"));
    EXPECT_EQ(run.glyphs[0].x, 0.0);
    EXPECT_GT(run.glyphs[3].x, run.glyphs[1].x);
}

TEST(TextShaping, MeasureIsZeroWithoutAFont) {
    EXPECT_EQ(gfx::measureText(gfx::Font(), "Wave"), 0.0);
    gfx::GlyphRun run;
    std::string message;
    EXPECT_FALSE(gfx::shapeText(gfx::Font(), "Wave", run, &message));
    EXPECT_EQ(message, "Schrift nicht nutzbar");
    EXPECT_EQ(gfx::measureText(fontFrom(gfxtest::kDejaVuSans), ""), 0.0);
}

// Hebrew comes back in visual order: the last letter is drawn first, at the left.
TEST(TextShaping, HebrewRunsRightToLeftInVisualOrder) {
    const gfx::Font font = fontFrom(gfxtest::kDejaVuSans);
    const std::string alefBet = "\xD7\x90\xD7\x91";  // alef, bet
    gfx::GlyphRun run;
    ASSERT_TRUE(gfx::shapeText(font, alefBet, run));
    EXPECT_TRUE(run.rightToLeft);
    ASSERT_EQ(run.glyphs.size(), 2u);
    EXPECT_EQ(run.glyphs[0].id, glyphOf(font, "\xD7\x91"));
    EXPECT_EQ(run.glyphs[1].id, glyphOf(font, "\xD7\x90"));
    EXPECT_LT(run.glyphs[0].x, run.glyphs[1].x);
    EXPECT_GT(run.advance, 0.0);
}

// Arabic letters join: in a word they take other glyphs than standing alone.
TEST(TextShaping, ArabicLettersTakeTheirJoiningForms) {
    const gfx::Font font = fontFrom(gfxtest::kDejaVuSans);
    const std::string seen = "\xD8\xB3";  // seen
    gfx::GlyphRun run;
    ASSERT_TRUE(gfx::shapeText(font, seen + seen + seen, run));
    EXPECT_TRUE(run.rightToLeft);
    ASSERT_EQ(run.glyphs.size(), 3u);
    const std::uint32_t isolated = glyphOf(font, seen);
    for (const gfx::Glyph& glyph : run.glyphs) EXPECT_NE(glyph.id, isolated);
    // Visual order: the final form (leftmost) differs from the initial form (rightmost).
    EXPECT_NE(run.glyphs.front().id, run.glyphs.back().id);
}

// The vowel sign i is written before the consonant it follows in the text.
TEST(TextShaping, DevanagariReordersTheMatra) {
    const gfx::Font font = fontFrom(gfxtest::kLohitDevanagari);
    const std::string ka = "\xE0\xA4\x95";
    const std::string i = "\xE0\xA4\xBF";
    gfx::GlyphRun run;
    ASSERT_TRUE(gfx::shapeText(font, ka + i, run));
    EXPECT_FALSE(run.rightToLeft);
    ASSERT_EQ(run.glyphs.size(), 2u);
    EXPECT_EQ(run.glyphs[1].id, glyphOf(font, ka));
    EXPECT_NE(run.glyphs[0].id, run.glyphs[1].id);
}

TEST(TextShaping, InvalidBytesStillShape) {
    const gfx::Font font = fontFrom(gfxtest::kDejaVuSans);
    gfx::GlyphRun run;
    ASSERT_TRUE(gfx::shapeText(font,
                               std::string("a\xFF\xFE"
                                           "b"),
                               run));
    EXPECT_GE(run.glyphs.size(), 3u);
}

}  // namespace
