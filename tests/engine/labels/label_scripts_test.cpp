// Station names in the scripts of the interface languages that none or only some of the five
// label fonts cover: set with installed faces for the missing characters, never as boxes.
#include "ql3d/labels/label_render.hpp"

#include "gfx/font.hpp"
#include "gfx/font_face.hpp"
#include "gfx/shaped.hpp"
#include "gfx/text_shaping.hpp"
#include "label_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

using gfxtest::notdefCount;
using gfxtest::shaped;
using labeltest::fontName;
using labeltest::sameImage;

gfx::Font labelFont(int index, double size) {
    return gfxtest::fontFrom(std::string(QL_LABEL_FONT_DIR) + "/" + labeltest::kFontFiles[index],
                             size);
}

ql3d::LabelImage render(const ql3d::LabelText& text, int font, int style = 0) {
    ql3d::LabelImage image;
    std::string message;
    EXPECT_TRUE(ql3d::renderLabel(text, font, style, 48.0, image, &message)) << message;
    return image;
}

struct ScriptCase {
    const char* script;
    std::string name;
    // Another name of as many characters: as .notdef boxes the two would look the same.
    std::string other;
    bool rightToLeft;
};

void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.script << " " << c.name;
}

class LabelScripts : public labeltest::LabelFontFolder,
                     public testing::WithParamInterface<ScriptCase> {};

TEST_P(LabelScripts, NoNotdefGlyphInAnyFont) {
    const ScriptCase c = GetParam();
    for (int font = 0; font < 5; ++font) {
        SCOPED_TRACE(fontName(font));
        // Title and subtitle sizes of a 48 pixel label.
        for (double size : {48.0, 0.62 * 48.0}) {
            const gfx::GlyphRun run = shaped(labelFont(font, size), c.name);
            EXPECT_FALSE(run.glyphs.empty());
            EXPECT_EQ(notdefCount(run), 0u);
            EXPECT_EQ(run.rightToLeft, c.rightToLeft);
        }
        const ql3d::LabelImage name = render({c.name, ""}, font);
        const ql3d::LabelImage other = render({c.other, ""}, font);
        EXPECT_FALSE(sameImage(name, other));
        // As a subtitle under a Latin title, too.
        EXPECT_FALSE(sameImage(render({"Hbf", c.name}, font), render({"Hbf", c.other}, font)));
    }
}

// One line with a Latin name before the name in the other script: the Latin glyphs are the
// label font's own, placed as the font alone places them.
TEST_P(LabelScripts, LatinPartOfAMixedLineKeepsTheLabelFont) {
    const ScriptCase c = GetParam();
    const std::string latin = "Gleis 1 ";
    for (int font = 0; font < 5; ++font) {
        SCOPED_TRACE(fontName(font));
        const gfx::Font labelFace = labelFont(font, 48.0);
        const gfx::GlyphRun mixed = shaped(labelFace, latin + c.name);
        const gfx::GlyphRun alone = shaped(labelFace, latin);
        EXPECT_EQ(notdefCount(mixed), 0u);
        EXPECT_FALSE(mixed.rightToLeft);
        ASSERT_GT(mixed.glyphs.size(), alone.glyphs.size());
        for (std::size_t i = 0; i < alone.glyphs.size(); ++i) {
            EXPECT_EQ(mixed.glyphs[i].font, 0) << i;
            EXPECT_EQ(mixed.glyphs[i].id, alone.glyphs[i].id) << i;
            EXPECT_EQ(mixed.glyphs[i].cluster, alone.glyphs[i].cluster) << i;
            EXPECT_NEAR(mixed.glyphs[i].x, alone.glyphs[i].x, 1e-9) << i;
        }
    }
}

// Hindi, Arabic, Chinese, Japanese, Korean and Russian.
INSTANTIATE_TEST_SUITE_P(InterfaceLanguages, LabelScripts,
                         testing::Values(ScriptCase{"Devanagari", "नई दिल्ली", "पुणे पटना", false},
                                         ScriptCase{"Arabic", "القاهرة", "الجزائر", true},
                                         ScriptCase{"Han", "北京南站", "上海虹桥", false},
                                         ScriptCase{"Kana", "しんじゅく", "いけぶくろ", false},
                                         ScriptCase{"Hangul", "서울역", "부산역", false},
                                         ScriptCase{"Cyrillic", "Москва", "Казань", false}),
                         [](const testing::TestParamInfo<ScriptCase>& info) {
                             return std::string(info.param.script);
                         });

using LabelScriptImages = labeltest::LabelFontFolder;

// A title in one script under a subtitle in another: the Latin part stays in the label font.
TEST_F(LabelScriptImages, LatinTitleOverAnotherScriptIsUnchanged) {
    for (int font = 0; font < 5; ++font) {
        SCOPED_TRACE(fontName(font));
        const ql3d::LabelImage mixed = render({"New Delhi Junction", "नई दिल्ली"}, font);
        const ql3d::LabelImage latin = render({"New Delhi Junction", "Gleis 3"}, font);
        ASSERT_EQ(mixed.width, latin.width);
        ASSERT_EQ(mixed.height, latin.height);
        // The pad and the title down to about its baseline (0.46·s + s) are the same pixels.
        const std::size_t rows = static_cast<std::size_t>((0.46 + 1.0) * 48.0);
        const std::size_t bytes = rows * static_cast<std::size_t>(mixed.width) * 4;
        ASSERT_LT(bytes, mixed.rgba.size());
        EXPECT_TRUE(std::equal(mixed.rgba.begin(), mixed.rgba.begin() + bytes, latin.rgba.begin()));
    }
}

// For a person to look at: every script in every font, and the mixed lines; dark text or the
// plain style's outline, so that they show on a light background.
TEST_F(LabelScriptImages, WritesImages) {
    const struct {
        const char* file;
        ql3d::LabelText text;
    } samples[] = {
        {"hindi", {"नई दिल्ली", "प्लेटफ़ॉर्म 3 / 12:30"}},
        {"arabic", {"محطة القاهرة", "رصيف 4 / 12:30"}},
        {"chinese", {"北京南站", "站台 5 / 12:30"}},
        {"japanese", {"東京駅", "しんじゅく / 12:30"}},
        {"korean", {"서울역", "승강장 2 / 12:30"}},
        {"russian", {"Москва Ярославская", "Платформа 6 / 12:30"}},
        {"mixed-hindi", {"New Delhi", "नई दिल्ली"}},
        {"mixed-arabic", {"Cairo القاهرة", "Ramses"}},
    };
    for (const auto& sample : samples) {
        for (int font = 0; font < 5; ++font) {
            labeltest::writePng(render(sample.text, font, (font % 2) * ql3d::kLabelStylePlain),
                                std::string(sample.file) + "-" + fontName(font));
        }
    }
}

}  // namespace
