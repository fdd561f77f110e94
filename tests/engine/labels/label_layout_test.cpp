#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gfx/font.hpp"
#include "gfx/font_face.hpp"
#include "gfx/text_shaping.hpp"
#include "label_fixture.hpp"
#include "ql3d/labels/label_render.hpp"

// The label's layout constants against the font's own metrics: the image is the wider line plus
// 0.78·s on each side, and the lines plus 0.46·s above and below (and 0.16·s between them); the
// plain style's outline is 0.16·s wide around the title and 0.12·s around the subtitle.
namespace {

const std::string kInter = std::string(QL_LABEL_FONT_DIR) + "/Inter.ttf";

class LabelLayout : public labeltest::LabelFontFolder {
  protected:
    void SetUp() override {
        LabelFontFolder::SetUp();
        ASSERT_TRUE(face.load(kInter));
    }

    // Advance and line height of a text at a size; zero for an empty text.
    struct Line {
        double advance = 0.0;
        double height = 0.0;
    };
    Line line(const std::string& text, double size) const {
        if (text.empty()) return {};
        gfx::Font font;
        EXPECT_TRUE(font.create(face, size));
        gfx::GlyphRun run;
        EXPECT_TRUE(gfx::shapeText(font, text, run));
        return {run.advance, font.metrics().ascent + font.metrics().descent};
    }

    static ql3d::LabelImage render(const ql3d::LabelText& text, int style, double size) {
        ql3d::LabelImage image;
        std::string message;
        EXPECT_TRUE(ql3d::renderLabel(text, 0, style, size, image, &message)) << message;
        return image;
    }

    gfx::FontFace face;
};

TEST_F(LabelLayout, ImageIsTheTextPlusItsPadding) {
    struct Case {
        const char* title;
        const char* subtitle;
        double size;
    };
    for (const Case c : {Case{"Bremen Hbf", "", 40.0}, Case{"", "Gleis 7", 40.0},
                         Case{"Ulm", "Ankunft 12:30", 120.0}, Case{"Hamburg-Altona", "x", 64.0}}) {
        const ql3d::LabelImage image = render({c.title, c.subtitle}, 0, c.size);
        const Line title = line(c.title, c.size);
        const Line subtitle = line(c.subtitle, 0.62 * c.size);
        const double gap = title.height > 0.0 && subtitle.height > 0.0 ? 0.16 * c.size : 0.0;
        const double width = std::max(title.advance, subtitle.advance) + 2.0 * 0.78 * c.size;
        const double height = title.height + subtitle.height + gap + 2.0 * 0.46 * c.size;
        EXPECT_EQ(image.width, static_cast<int>(width)) << c.title << c.subtitle;
        EXPECT_EQ(image.height, static_cast<int>(height)) << c.title << c.subtitle;
    }
}

// The ink of the plain style reaches beyond that of the glass styles (whose title carries only
// its 0.035·s emboldening stroke, the subtitle none) by half the outline's width on each side.
TEST_F(LabelLayout, PlainStyleOutlineHasItsWidth) {
    const double s = 200.0;
    struct Case {
        bool title;
        double extra;  // on each side, pixels
    };
    for (const Case c : {Case{true, (0.16 - 0.035) / 2.0 * s}, Case{false, 0.12 / 2.0 * s}}) {
        const ql3d::LabelText text =
            c.title ? ql3d::LabelText{"HI", ""} : ql3d::LabelText{"", "HI"};
        const auto inkWidth = [](const ql3d::LabelImage& image) {
            int x0 = image.width, x1 = -1;
            for (int y = 0; y < image.height; ++y) {
                for (int x = 0; x < image.width; ++x) {
                    if (image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3] == 0)
                        continue;
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                }
            }
            return x1 - x0 + 1;
        };
        const int glass = inkWidth(render(text, 1, s));
        const int plain = inkWidth(render(text, 2, s));
        EXPECT_NEAR(plain - glass, 2.0 * c.extra, 2.0) << c.title;
    }
}

}  // namespace
