/*
 * Checks ql3d::renderLabel and ql3d::measureLabel against the label fonts in the build folder that
 * the LabelFontFolder fixture sets before each test and clears after it. The tests cover the
 * failure cases and their messages, the clamping of font, style and size, the fallback to Inter
 * when a font file is missing, the layout sizes, premultiplied pixels, centring, the style colours
 * and folder changes on another thread during rendering. Most tests render through the local
 * helper, which expects success, and compare whole images with sameImage, so two equal images show
 * that two inputs reach the same rendering. Some tests point the renderer at a temporary folder
 * that holds only some fonts or renamed files.
 */
#include "ql3d/labels/label_render.hpp"

#include "gfx/font_face.hpp"
#include "label_fixture.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using labeltest::kFontFiles;
using labeltest::sameImage;
using labeltest::writePng;

// The build folder that holds all five label fonts; the tests copy single fonts out of it into
// temporary folders.
const std::string kFontDir = QL_LABEL_FONT_DIR;

// A font folder with only some of the label fonts; `as` renames a file on the way.
void copyFont(const fs::path& dir, const std::string& from, const std::string& as) {
    // overwrite_existing lets the copy replace a file that already has the target name instead of
    // failing on it.
    fs::copy_file(from, dir / as, fs::copy_options::overwrite_existing);
}

// The defaults are font 0, style 0 and size 32. A failed render is recorded by the EXPECT, and the
// image is still returned to the caller.
ql3d::LabelImage render(const ql3d::LabelText& text, int font = 0, int style = 0,
                        double size = 32.0) {
    ql3d::LabelImage image;
    std::string message;
    EXPECT_TRUE(ql3d::renderLabel(text, font, style, size, image, &message)) << message;
    return image;
}

// The bounding box of all pixels with nonzero alpha, plus an alpha-weighted sum of x. The start
// values leave x1 below x0 and sumAlpha at zero when the image has no ink.
struct Ink {
    int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
    double sumX = 0.0, sumAlpha = 0.0;
};

Ink inkOf(const ql3d::LabelImage& image) {
    Ink ink;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned alpha =
                image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3];
            if (alpha == 0) continue;
            ink.x0 = std::min(ink.x0, x);
            ink.x1 = std::max(ink.x1, x);
            ink.y0 = std::min(ink.y0, y);
            ink.y1 = std::max(ink.y1, y);
            // Each pixel is weighted at its centre, x + 0.5, so ink that is symmetric in an image
            // of width w has its mean at w/2. For example, one pixel at x = 0 in an image of width
            // 1 gives 0.5.
            ink.sumX += (x + 0.5) * alpha;
            ink.sumAlpha += alpha;
        }
    }
    return ink;
}

using LabelRender = labeltest::LabelFontFolder;

TEST_F(LabelRender, WithoutFontFolderThereIsNoFont) {
    // The fixture has already set a folder, so clearing it here is the case under test.
    ql3d::setLabelFontDirectory("");
    ql3d::LabelImage image;
    // The width is preset so that the test can show a failed render resets the image to zero size.
    image.width = 3;
    std::string message;
    EXPECT_FALSE(ql3d::renderLabel({"Bremen", ""}, 0, 0, 32.0, image, &message));
    EXPECT_EQ(message, "Keine Schrift fuer Stationstexte gefunden");
    EXPECT_EQ(image.width, 0);
    EXPECT_TRUE(image.rgba.empty());
    // A null message pointer is accepted, and the call still reports failure.
    EXPECT_FALSE(ql3d::renderLabel({"Bremen", ""}, 0, 0, 32.0, image, nullptr));
}

TEST_F(LabelRender, FolderWithOnlyInterSetsEveryFontInInter) {
    qltest::TempDir dir;
    copyFont(dir.path(), kFontDir + "/Inter.ttf", "Inter.ttf");
    ql3d::setLabelFontDirectory(dir.path().string());
    const ql3d::LabelImage first = render({"Bremen Hbf", "12:30"}, 0);
    // Fonts 1 to 4 name files that are missing from this folder, and each must render exactly as
    // font 0 does.
    for (int font = 1; font < 5; ++font) {
        EXPECT_TRUE(sameImage(render({"Bremen Hbf", "12:30"}, font), first)) << font;
    }
}

TEST_F(LabelRender, MissingFontFallsBackToInter) {
    qltest::TempDir dir;
    for (const std::string& file : kFontFiles) {
        if (file != "SpaceGrotesk.ttf") copyFont(dir.path(), kFontDir + "/" + file, file);
    }
    ql3d::setLabelFontDirectory(dir.path().string());
    const ql3d::LabelText text{"Bremen Hbf", ""};
    EXPECT_TRUE(sameImage(render(text, 2), render(text, 0)));
    // The fallback applies only to the missing file: the serif font, which is present, still
    // renders differently from Inter.
    EXPECT_FALSE(sameImage(render(text, 1), render(text, 0)));
}

TEST_F(LabelRender, FontIndexIsClamped) {
    const ql3d::LabelText text{"Bremen", ""};
    // Index 9 acts as 4 and index -1 acts as 0. The third check shows that fonts 4 and 0 really
    // differ, without which the first two would prove nothing.
    EXPECT_TRUE(sameImage(render(text, 9), render(text, 4)));
    EXPECT_TRUE(sameImage(render(text, -1), render(text, 0)));
    EXPECT_FALSE(sameImage(render(text, 4), render(text, 0)));
}

TEST_F(LabelRender, SizeIsClamped) {
    const ql3d::LabelText text{"Ulm", "Gleis 2"};
    // Sizes below 6 act as 6 and sizes above 400 act as 400. The last check shows that sizes
    // inside the range still change the image.
    EXPECT_TRUE(sameImage(render(text, 0, 0, 2.0), render(text, 0, 0, 6.0)));
    EXPECT_TRUE(sameImage(render(text, 0, 0, 1000.0), render(text, 0, 0, 400.0)));
    EXPECT_GT(render(text, 0, 0, 400.0).height, render(text, 0, 0, 200.0).height);
}

TEST_F(LabelRender, NaNSizeFindsNoUsableFont) {
    ql3d::LabelImage image;
    std::string message;
    // A NaN size is not turned into a usable size: rendering fails with the message for an
    // unusable font and leaves no pixels.
    EXPECT_FALSE(ql3d::renderLabel({"Ulm", ""}, 0, 0, std::nan(""), image, &message));
    EXPECT_EQ(message, "Schrift nicht nutzbar");
    EXPECT_TRUE(image.rgba.empty());
}

TEST_F(LabelRender, NothingToSetGivesNoImageAndNoMessage) {
    ql3d::LabelImage image;
    // A sentinel value that shows whether renderLabel wrote to the message at all.
    std::string message = "unchanged";
    EXPECT_FALSE(ql3d::renderLabel({"", ""}, 0, 0, 32.0, image, &message));
    EXPECT_EQ(message, "unchanged");
    EXPECT_EQ(image.width, 0);
}

TEST_F(LabelRender, TooWideLabelIsRefusedWithoutMessage) {
    ql3d::LabelImage image;
    std::string message = "unchanged";
    // Two hundred W at size 400, the top of the size range, give a label that the renderer
    // refuses. Like the empty text, this failure leaves the message untouched.
    EXPECT_FALSE(ql3d::renderLabel({std::string(200, 'W'), ""}, 0, 0, 400.0, image, &message));
    EXPECT_EQ(message, "unchanged");
    EXPECT_TRUE(image.rgba.empty());
}

// The layout's sizes: the wider line plus 0.78·s each side; both lines plus pads and gap.
TEST_F(LabelRender, SizeFollowsTheLines) {
    const ql3d::LabelImage titleOnly = render({"Bremen", ""}, 0, 0, 40.0);
    const ql3d::LabelImage both = render({"Bremen", "x"}, 0, 0, 40.0);
    EXPECT_EQ(both.width, titleOnly.width);  // a short subtitle keeps the title's width
    // The gap at size 40 is 0.16 · 40 = 6.4, which truncates to 6, so the subtitle must add more
    // height than the gap alone.
    EXPECT_GT(both.height, titleOnly.height + static_cast<int>(0.16 * 40));
    // The pixels are packed as 4 bytes per pixel, row after row, with no padding between rows.
    EXPECT_EQ(static_cast<std::size_t>(both.width) * both.height * 4, both.rgba.size());
}

// Measuring gives the size of the image the label renderer makes, and fails where it makes none.
TEST_F(LabelRender, MeasureGivesTheSizeOfTheImage) {
    // The texts include a line in mixed scripts, an empty text and a too-wide title. The sizes
    // include one below the clamp, a fractional one and NaN, so both the failing and the
    // succeeding paths are compared.
    const std::vector<ql3d::LabelText> texts{{"Bremen", ""},
                                             {"", "Gleis 7"},
                                             {"Hauptkirche St. Katharinen", "12:30"},
                                             {"Ünterstraße 東京 القاهرة", "x"},
                                             {"", ""},
                                             {std::string(200, 'W'), ""}};
    for (const ql3d::LabelText& text : texts) {
        for (const int font : {0, 2, 4}) {
            for (const double size : {6.0, 13.7, 48.0, std::nan("")}) {
                SCOPED_TRACE(text.title + " / " + text.subtitle + ", font " + std::to_string(font) +
                             ", " + std::to_string(size));
                ql3d::LabelImage image;
                // measureLabel takes no style argument, and its sizes are compared here against
                // style 2, the plain style with its outline.
                const bool drawn = ql3d::renderLabel(text, font, 2, size, image, nullptr);
                int width = -1, height = -1;
                // The outputs are preset to -1 and are compared only when rendering succeeded, so
                // their values after a failure are not checked.
                EXPECT_EQ(ql3d::measureLabel(text, font, size, &width, &height), drawn);
                if (!drawn) continue;
                EXPECT_EQ(width, image.width);
                EXPECT_EQ(height, image.height);
            }
        }
    }
}

TEST_F(LabelRender, PixelsArePremultiplied) {
    for (int style = 0; style < 3; ++style) {
        const ql3d::LabelImage image = render({"Bremen Hbf", "Gleis 7 / 12:30"}, 0, style);
        // Premultiplied alpha means that no colour channel exceeds alpha. For example, white at
        // alpha 204 is stored as 204, 204, 204, 204.
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            const std::uint8_t alpha = image.rgba[i + 3];
            ASSERT_LE(image.rgba[i], alpha);
            ASSERT_LE(image.rgba[i + 1], alpha);
            ASSERT_LE(image.rgba[i + 2], alpha);
        }
    }
}

// Symmetric letters: their ink's centre of mass lies within a pixel of the image's centre.
TEST_F(LabelRender, InkIsCentred) {
    for (const ql3d::LabelText& text :
         {ql3d::LabelText{"HOH", ""}, ql3d::LabelText{"", "HOH"}, ql3d::LabelText{"HOH", "IHI"}}) {
        const ql3d::LabelImage image = render(text, 0, 1, 48.0);
        const Ink ink = inkOf(image);
        ASSERT_GT(ink.sumAlpha, 0.0);
        EXPECT_NEAR(ink.sumX / ink.sumAlpha, image.width / 2.0, 1.0) << text.title << text.subtitle;
        // x0 + x1 + 1 equals the width when the left margin x0 equals the right margin width − 1 −
        // x1.
        EXPECT_NEAR(ink.x0 + ink.x1 + 1, image.width, 2.0);
    }
}

// The expected colours of one style: the title's grey level and the subtitle's highest alpha.
struct StyleColours {
    int style;
    std::uint8_t title;      // grey level of the opaque title
    unsigned subtitleAlpha;  // the subtitle's alpha where it is fully covered
};

class LabelStyle : public LabelRender, public testing::WithParamInterface<StyleColours> {};

TEST_P(LabelStyle, TitleHasTheStyleColour) {
    const StyleColours c = GetParam();
    const ql3d::LabelImage image = render({"HOHE BRUECKE", ""}, 0, c.style, 60.0);
    std::size_t opaque = 0, titleColoured = 0;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        if (image.rgba[i + 3] != 255) continue;
        ++opaque;
        const bool dark = c.title < 128;
        // A dark title colour carries a blue channel of 0x1E instead of its grey level, so style 0
        // expects 0x1C, 0x1C, 0x1E. Light title colours are pure grey.
        const std::uint8_t blue = dark ? 0x1E : c.title;
        if (image.rgba[i] == c.title && image.rgba[i + 1] == c.title && image.rgba[i + 2] == blue) {
            ++titleColoured;
        }
    }
    ASSERT_GT(opaque, 100u);
    // The opaque ink is the title colour; with the plain style the rim may be outline too.
    EXPECT_GT(titleColoured * 10, opaque * (c.style == 2 ? 5 : 9));
}

TEST_P(LabelStyle, SubtitleAlphaStaysInItsBounds) {
    const StyleColours c = GetParam();
    const ql3d::LabelImage image = render({"", "HOHE BRUECKE"}, 0, c.style, 60.0);
    unsigned maxAlpha = 0;
    for (std::size_t i = 3; i < image.rgba.size(); i += 4)
        maxAlpha = std::max<unsigned>(maxAlpha, image.rgba[i]);
    // The tolerance of one level allows for rounding; for style 2 the formula above gives 242.4.
    EXPECT_NEAR(maxAlpha, c.subtitleAlpha, 1.0);
}

// The plain style's subtitle: white at 204 over the outline at 192 gives 204 + 192·51/255.
INSTANTIATE_TEST_SUITE_P(Styles, LabelStyle,
                         testing::Values(StyleColours{0, 0x1C, 178}, StyleColours{1, 0xFF, 204},
                                         StyleColours{2, 0xFF, 242}));

TEST_F(LabelRender, StyleIsClamped) {
    const ql3d::LabelText text{"Bremen", "12:30"};
    // Style 7 acts as style 2 and style -3 acts as style 0.
    EXPECT_TRUE(sameImage(render(text, 0, 7), render(text, 0, 2)));
    EXPECT_TRUE(sameImage(render(text, 0, -3), render(text, 0, 0)));
}

TEST_F(LabelRender, FontsAreTheNamedFamilies) {
    const char* const families[] = {"Inter", "Source Serif 4", "Space Grotesk", "Archivo Narrow",
                                    "JetBrains Mono"};
    for (std::size_t i = 0; i < kFontFiles.size(); ++i) {
        gfx::FontFace face;
        // Each file at index i must carry the family name listed at index i, which ties the font
        // parameter to a family.
        ASSERT_TRUE(face.load(kFontDir + "/" + kFontFiles[i]));
        EXPECT_EQ(face.familyName(), families[i]);
    }
}

// A face taken from the cache stays alive while another thread changes the folder.
TEST_F(LabelRender, FolderChangesDuringRendering) {
    qltest::TempDir other;
    // The monospace face is copied under Inter's file name, so font 0 in this folder gives a
    // second known image that differs from Inter's.
    copyFont(other.path(), kFontDir + "/JetBrainsMono.ttf", "Inter.ttf");
    const ql3d::LabelText text{"Bremen Hbf", "12:30"};
    const ql3d::LabelImage inter = render(text);
    ql3d::setLabelFontDirectory(other.path().string());
    const ql3d::LabelImage mono = render(text);
    ASSERT_FALSE(sameImage(inter, mono));

    std::atomic<bool> done{false};
    // The switcher alternates between the two folders until done is set; done is atomic because
    // this thread reads it while the main thread writes it.
    std::thread switcher([&] {
        for (int i = 0; !done; ++i) {
            ql3d::setLabelFontDirectory(i % 2 ? kFontDir : other.path().string());
        }
    });
    int failures = 0, strangers = 0;
    // Each of the 60 renders must succeed and must equal one of the two known images. Any other
    // image would mean that the folder changed partway through a single render.
    for (int i = 0; i < 60; ++i) {
        ql3d::LabelImage image;
        if (!ql3d::renderLabel(text, 0, 0, 32.0, image, nullptr))
            ++failures;
        else if (!sameImage(image, inter) && !sameImage(image, mono))
            ++strangers;
    }
    // done is set before join so that the switcher's loop ends. The fixture's TearDown then clears
    // whatever folder the switcher set last.
    done = true;
    switcher.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(strangers, 0);
}

TEST_F(LabelRender, WritesSampleImages) {
    // The image name for each style, indexed by the style number.
    const char* const styles[] = {"glas-hell", "glas-dunkel", "schlicht"};
    for (int font = 0; font < 5; ++font) {
        for (int style = 0; style < 3; ++style) {
            const ql3d::LabelImage image =
                render({"Hamburg Hbf", "Ankunft / 12:30"}, font, style, 48);
            writePng(image, labeltest::fontName(font) + "-" + styles[style]);
        }
    }
    // Names in other scripts, set as the label fonts set them.
    const ql3d::LabelText hindi{
        "\xE0\xA4\xA8\xE0\xA4\x88 \xE0\xA4\xA6\xE0\xA4\xBF\xE0\xA4\xB2"
        "\xE0\xA5\x8D\xE0\xA4\xB2\xE0\xA5\x80",
        "12:30"};
    const ql3d::LabelText arabic{"\xD8\xA7\xD9\x84\xD9\x82\xD8\xA7\xD9\x87\xD8\xB1\xD8\xA9",
                                 "12:30"};
    const ql3d::LabelText chinese{"\xE5\x8C\x97\xE4\xBA\xAC\xE7\xAB\x99", "12:30"};
    writePng(render(hindi, 0, 0, 48), "hindi-inter");
    writePng(render(arabic, 0, 0, 48), "arabic-inter");
    writePng(render(chinese, 0, 0, 48), "chinese-inter");

    // The same names from a folder whose first font covers the script: the shaping shows.
    qltest::TempDir dir;
    // An installed face is copied under the name of font 0, so the Hindi title is set by that face
    // instead of through fallback.
    copyFont(dir.path(), "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf",
             "Inter.ttf");
    ql3d::setLabelFontDirectory(dir.path().string());
    writePng(render(hindi, 0, 0, 48), "hindi-lohit");
    // A second face is added under the name of font 1 in the same folder, so font 1 renders with
    // it while font 0 stays the first copy.
    copyFont(dir.path(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "SourceSerif4.ttf");
    writePng(render(arabic, 1, 0, 48), "arabic-dejavu");
}

}  // namespace
