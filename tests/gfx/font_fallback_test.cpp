// Characters a font lacks are set with installed faces (Debian's Noto CJK and UI fonts, DejaVu,
// Lohit; see scripts/packages.txt), in the line's visual order.
#include "gfx/context.hpp"
#include "gfx/text_shaping.hpp"

#include "pixels.hpp"
#include "qltest/temp_dir.hpp"
#include "shaped.hpp"
#include "test_fonts.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using gfxtest::fontFrom;
using gfxtest::shaped;

bool hasNotdef(const gfx::GlyphRun& run) {
    return gfxtest::notdefCount(run) > 0;
}

// The glyphs of the run that stand for bytes [from, to) of the text.
std::vector<gfx::Glyph> glyphsOf(const gfx::GlyphRun& run, std::size_t from, std::size_t to) {
    std::vector<gfx::Glyph> out;
    for (const gfx::Glyph& glyph : run.glyphs) {
        if (glyph.cluster >= from && glyph.cluster < to) out.push_back(glyph);
    }
    return out;
}

// Glyph ids and positions (relative to the first) agree.
void expectSameGlyphs(const std::vector<gfx::Glyph>& a, const std::vector<gfx::Glyph>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].id, b[i].id) << i;
        EXPECT_NEAR(a[i].x - a[0].x, b[i].x - b[0].x, 1e-9) << i;
    }
}

const std::string kDelhi = "दिल्ली";  // da i la virama la ii: a conjunct and a reordered matra
const std::string kCairo = "القاهرة";
const std::string kBeijing = "北京站";

TEST(FontFallback, CoveredTextUsesTheFontAlone) {
    const gfx::Font font = fontFrom(gfxtest::kDejaVuSans);
    for (const std::string& text : {std::string("Köln Hbf"), std::string("Москва"), kCairo}) {
        const gfx::GlyphRun run = shaped(font, text);
        EXPECT_TRUE(run.fallbacks.empty()) << text;
        EXPECT_FALSE(hasNotdef(run)) << text;
        for (const gfx::Glyph& glyph : run.glyphs) EXPECT_EQ(glyph.font, 0) << text;
    }
}

// The fallback piece is set as its own face sets it alone: shaping (conjuncts, matras, joining
// forms, visual order) carries over.
TEST(FontFallback, MissingScriptIsSetWithAFaceThatHasIt) {
    struct Case {
        const char* font;
        std::string text;
        bool rightToLeft;
    };
    for (const Case& c :
         {Case{gfxtest::kDejaVuSans, kDelhi, false}, Case{gfxtest::kDejaVuSans, kBeijing, false},
          Case{gfxtest::kDejaVuSans, "しんじゅく", false},
          Case{gfxtest::kDejaVuSans, "서울역", false},
          Case{gfxtest::kLohitDevanagari, kCairo, true}}) {
        SCOPED_TRACE(c.text);
        const gfx::Font font = fontFrom(c.font);
        const gfx::GlyphRun run = shaped(font, c.text);
        EXPECT_FALSE(hasNotdef(run));
        ASSERT_EQ(run.fallbacks.size(), 1u);
        EXPECT_EQ(run.rightToLeft, c.rightToLeft) << c.text;
        const gfx::Font& fallback = run.fallbacks[0];
        EXPECT_EQ(fallback.size(), font.size());
        EXPECT_FALSE(fallback.face() == font.face());
        const gfx::GlyphRun alone = shaped(fallback, c.text);
        ASSERT_FALSE(hasNotdef(alone));
        for (const gfx::Glyph& glyph : run.glyphs) EXPECT_EQ(glyph.font, 1) << c.text;
        expectSameGlyphs(run.glyphs, alone.glyphs);
        EXPECT_NEAR(run.advance, alone.advance, 1e-9);
    }
}

// Japanese text takes the Japanese forms of a pan-CJK face, Chinese text the Chinese ones.
TEST(FontFallback, HanFollowsTheLanguageOfItsText) {
    const gfx::Font font = fontFrom(gfxtest::kDejaVuSans);
    const gfx::GlyphRun chinese = shaped(font, "直");
    const gfx::GlyphRun japanese = shaped(font, "直の");
    ASSERT_FALSE(chinese.glyphs.empty());
    ASSERT_FALSE(japanese.glyphs.empty());
    EXPECT_FALSE(hasNotdef(chinese));
    EXPECT_FALSE(hasNotdef(japanese));
    EXPECT_NE(glyphsOf(chinese, 0, 3).at(0).id, glyphsOf(japanese, 0, 3).at(0).id);
}

// A Latin name with a subtitle in another script keeps the font for every Latin glyph, placed
// as the font alone places it.
TEST(FontFallback, LatinPartKeepsTheFont) {
    struct Case {
        const char* font;
        std::string latin;  // at the start of the text
        std::string other;
    };
    for (const Case& c : {Case{gfxtest::kDejaVuSans, "New Delhi ", kDelhi},
                          Case{gfxtest::kDejaVuSans, "Beijing ", kBeijing},
                          Case{gfxtest::kLohitDevanagari, "Cairo ", kCairo}}) {
        const gfx::Font font = fontFrom(c.font);
        const gfx::GlyphRun run = shaped(font, c.latin + c.other);
        EXPECT_FALSE(hasNotdef(run)) << c.other;
        EXPECT_FALSE(run.rightToLeft);
        const std::vector<gfx::Glyph> latin = glyphsOf(run, 0, c.latin.size());
        for (const gfx::Glyph& glyph : latin) EXPECT_EQ(glyph.font, 0) << c.latin;
        expectSameGlyphs(latin, shaped(font, c.latin).glyphs);
        EXPECT_EQ(latin.front().x, 0.0);
        // The other script follows the Latin part, to its right.
        for (const gfx::Glyph& glyph : glyphsOf(run, c.latin.size(), std::string::npos)) {
            EXPECT_NE(glyph.font, 0) << c.other;
            EXPECT_GT(glyph.x, latin.back().x) << c.other;
        }
    }
}

// Byte offsets of the characters in the order the glyphs stand from left to right.
std::vector<std::uint32_t> visualClusters(const gfx::GlyphRun& run) {
    std::vector<std::uint32_t> clusters;
    for (const gfx::Glyph& glyph : run.glyphs) {
        if (clusters.empty() || clusters.back() != glyph.cluster) clusters.push_back(glyph.cluster);
    }
    return clusters;
}

// Right-to-left pieces keep their order: words and letters run from right to left, Latin words
// and numbers inside them from left to right; alike whether the Arabic comes from a fallback
// face (Lohit has none) or from the font itself (DejaVu Sans has Arabic and Latin).
TEST(FontFallback, RightToLeftPiecesKeepTheirOrder) {
    const std::string station = "محطة";  // 4 letters, 2 bytes each
    const std::string platform = "رصيف";
    struct Case {
        std::string text;
        bool rightToLeft;
        std::vector<std::uint32_t> clusters;  // left to right
    };
    const Case cases[] = {
        // Two Arabic words: the second stands left of the first, each read right to left.
        {station + " " + kCairo, true, {21, 19, 17, 15, 13, 11, 9, 8, 6, 4, 2, 0}},
        // Arabic first: the line runs right to left and the Latin word stands at its left end,
        // its letters left to right.
        {station + " Cairo", true, {9, 10, 11, 12, 13, 8, 6, 4, 2, 0}},
        // A number after an Arabic word reads left to right, left of the word.
        {platform + " 12:30", true, {9, 10, 11, 12, 13, 8, 6, 4, 2, 0}},
        // Latin first: the line runs left to right, the Arabic word reads right to left.
        {"Gleis " + station, false, {0, 1, 2, 3, 4, 5, 12, 10, 8, 6}},
    };
    for (const char* path : {gfxtest::kLohitDevanagari, gfxtest::kDejaVuSans}) {
        const gfx::Font font = fontFrom(path);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(path) + ": " + c.text);
            const gfx::GlyphRun run = shaped(font, c.text);
            EXPECT_FALSE(hasNotdef(run));
            EXPECT_EQ(run.rightToLeft, c.rightToLeft);
            EXPECT_EQ(visualClusters(run), c.clusters);
            for (std::size_t i = 1; i < run.glyphs.size(); ++i)
                EXPECT_GE(run.glyphs[i].x, run.glyphs[i - 1].x - 1e-9) << "glyph " << i;
        }
    }
}

// Characters no installed face has keep the font's .notdef glyph, set as before.
TEST(FontFallback, WithoutAnyFaceTheRunStaysAsTheFontSetsIt) {
    const gfx::Font font = fontFrom(gfxtest::kDejaVuSans);
    const std::string text =
        "a\xF4\x8F\xBF\xBD"  // U+10FFFD, private use
        "b";
    const gfx::GlyphRun run = shaped(font, text);
    EXPECT_TRUE(run.fallbacks.empty());
    ASSERT_EQ(run.glyphs.size(), 3u);
    EXPECT_EQ(run.glyphs[1].id, 0u);
    EXPECT_EQ(run.glyphs[1].font, 0);
}

// The canvas draws fallback glyphs: two names in the same script make two pictures, where
// .notdef boxes would make one.
TEST(FontFallback, TextDrawingUsesTheFallbackGlyphs) {
    const gfx::Font font = fontFrom(gfxtest::kDejaVuSans, 20.0);
    const auto draw = [&](const std::string& text) {
        gfx::Image image;
        EXPECT_TRUE(image.create(140, 40));
        gfx::Context ctx(image);
        ctx.fillText({10, 30}, font, text);
        return image;
    };
    const gfx::Image beijing = draw("北京");
    const gfx::Image shanghai = draw("上海");
    EXPECT_FALSE(gfxtest::inkOf(beijing).empty());
    EXPECT_GT(gfxtest::maxDifference(beijing, shanghai), 128u);
    EXPECT_NEAR(gfx::measureText(font, "北京"), gfx::measureText(font, "上海"), 1e-9);
}

// A glyph naming a fallback the run does not hold is left out, not read out of bounds.
TEST(FontFallback, GlyphWithAnUnknownFontIsSkipped) {
    const gfx::Font font = fontFrom(gfxtest::kDejaVuSans);
    gfx::GlyphRun run = shaped(font, "H");
    EXPECT_EQ(gfx::glyphFont(font, run, run.glyphs.at(0)), &font);
    run.glyphs[0].font = 3;
    EXPECT_EQ(gfx::glyphFont(font, run, run.glyphs[0]), nullptr);
    gfx::Image image;
    ASSERT_TRUE(image.create(40, 40));
    gfx::Context ctx(image);
    ctx.fillGlyphRun({10, 30}, font, run);
    EXPECT_TRUE(gfxtest::inkOf(image).empty());
}

// Threads that meet the fallback lookup for the first time at once get what one thread gets.
TEST(FontFallback, ThreadsShareTheLookup) {
    const gfx::Font font = fontFrom(gfxtest::kDejaVuSans);
    const std::vector<std::string> texts = {kDelhi, kBeijing, "서울역", "東京駅",
                                            "Delhi " + kDelhi};
    std::vector<std::vector<gfx::GlyphRun>> results(4);
    std::vector<std::thread> threads;
    for (std::vector<gfx::GlyphRun>& result : results) {
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                for (const std::string& text : texts) {
                    gfx::GlyphRun run;
                    gfx::shapeText(font, text, run);
                    if (round == 0) result.push_back(run);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < texts.size(); ++t) {
        const gfx::GlyphRun one = shaped(font, texts[t]);
        EXPECT_FALSE(hasNotdef(one)) << texts[t];
        for (const std::vector<gfx::GlyphRun>& result : results) {
            ASSERT_EQ(result.size(), texts.size());
            const gfx::GlyphRun& run = result[t];
            ASSERT_EQ(run.glyphs.size(), one.glyphs.size()) << texts[t];
            ASSERT_EQ(run.fallbacks.size(), one.fallbacks.size());
            for (std::size_t f = 0; f < one.fallbacks.size(); ++f)
                EXPECT_TRUE(run.fallbacks[f].face() == one.fallbacks[f].face());
            for (std::size_t i = 0; i < one.glyphs.size(); ++i) {
                EXPECT_EQ(run.glyphs[i].id, one.glyphs[i].id);
                EXPECT_EQ(run.glyphs[i].x, one.glyphs[i].x);
                EXPECT_EQ(run.glyphs[i].font, one.glyphs[i].font);
            }
        }
    }
}

// Installed fonts that broke after fontconfig listed them are passed over, without a crash. The
// font list is the process's own, so this runs in a process of its own with a list of three
// copies of one Devanagari font: one overwritten, one cut short, one intact.
TEST(FontFallback, BrokenInstalledFontsArePassedOver) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto setsDevanagari = [] {
        namespace fs = std::filesystem;
        qltest::TempDir dir;
        const fs::path fonts = dir.path() / "fonts";
        fs::create_directories(fonts);
        for (const char* name : {"a.ttf", "b.ttf", "c.ttf"})
            fs::copy_file(gfxtest::kLohitDevanagari, fonts / name);
        const fs::path conf = dir.path() / "fonts.conf";
        std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << fonts.string()
                            << "</dir><cachedir>" << (dir.path() / "cache").string()
                            << "</cachedir></fontconfig>\n";
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        const gfx::Font font = fontFrom(gfxtest::kDejaVuSans);
        gfx::GlyphRun run;
        // A character no font has: fontconfig reads the folder, no face is loaded yet.
        gfx::shapeText(font, "\xF4\x8F\xBF\xBD", run);
        if (!run.fallbacks.empty()) return false;
        std::ofstream(fonts / "a.ttf", std::ios::trunc) << "not a font any more";
        fs::resize_file(fonts / "b.ttf", 1000);
        gfx::shapeText(font, kDelhi, run);
        return !hasNotdef(run) && run.fallbacks.size() == 1;
    };
    EXPECT_EXIT(std::exit(setsDevanagari() ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
