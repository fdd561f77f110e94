/*
 * Tests load a face from a font file, read its family name, units per em and glyph count, and make
 * sized fonts from it. A FontFace is loaded first and a Font is then created from it with a size.
 * Copies of a face share the loaded face, so resetting one copy leaves the other usable. A failed
 * load or create leaves the object empty and, when given a message string, sets it to a fixed
 * text.
 */
#include "gfx/font.hpp"

#include "qltest/temp_dir.hpp"
#include "test_fonts.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace {

TEST(FontFace, LoadsAndNamesItsFamily) {
    gfx::FontFace face;
    std::string message;
    ASSERT_TRUE(face.load(gfxtest::kDejaVuSans, &message)) << message;
    EXPECT_FALSE(face.empty());
    EXPECT_EQ(face.familyName(), "DejaVu Sans");
    // DejaVu Sans has 2048 units per em, the value the scale check below divides by.
    EXPECT_EQ(face.unitsPerEm(), 2048u);
    EXPECT_GT(face.glyphCount(), 1000u);
}

TEST(FontFace, CopiesShareOneFace) {
    gfx::FontFace face;
    ASSERT_TRUE(face.load(gfxtest::kDejaVuSans));
    gfx::FontFace copy = face;
    face.reset();
    EXPECT_TRUE(face.empty());
    EXPECT_EQ(copy.familyName(), "DejaVu Sans");  // still alive through the copy
}

TEST(FontFace, ReportsMissingAndBrokenFiles) {
    qltest::TempDir dir;
    const std::string broken = (dir.path() / "broken.ttf").string();
    std::ofstream(broken) << "not a font at all";
    struct Case {
        std::string path;
        std::string message;
    };
    // A pipe would block the read until someone writes to it; a folder is no file.
    const std::string pipe = (dir.path() / "pipe.ttf").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir.path().string();
    // Each message ends with the path: a missing file, a pipe and a folder all give the "not
    // readable" text, and a readable file with no font in it gives another.
    for (const Case& c : {Case{"/no/such/font.ttf", "Schriftdatei nicht lesbar: /no/such/font.ttf"},
                          Case{broken, "Keine Schrift in der Datei: " + broken},
                          Case{pipe, "Schriftdatei nicht lesbar: " + pipe},
                          Case{folder, "Schriftdatei nicht lesbar: " + folder}}) {
        gfx::FontFace face;
        std::string message;
        EXPECT_FALSE(face.load(c.path, &message));
        EXPECT_TRUE(face.empty());
        EXPECT_EQ(message, c.message);
    }
}

TEST(Font, MetricsScaleWithTheSizeUnrounded) {
    gfx::FontFace face;
    ASSERT_TRUE(face.load(gfxtest::kDejaVuSans));
    gfx::Font small, large;
    ASSERT_TRUE(small.create(face, 10.0));
    ASSERT_TRUE(large.create(face, 25.0));
    EXPECT_GT(small.metrics().ascent, 0.0);
    EXPECT_GT(small.metrics().descent, 0.0);
    // The scale is size over units per em, so size 25 against size 10 gives exactly 2.5 times each
    // metric.
    EXPECT_DOUBLE_EQ(large.metrics().ascent, 2.5 * small.metrics().ascent);
    EXPECT_DOUBLE_EQ(large.metrics().descent, 2.5 * small.metrics().descent);
    // At size 10 the ascent is not a whole number, so metrics are kept unrounded.
    EXPECT_NE(small.metrics().ascent, std::round(small.metrics().ascent));
    // 10 / 2048 is about 0.00488 size units per font unit.
    EXPECT_DOUBLE_EQ(small.scale(), 10.0 / 2048.0);
}

TEST(Font, RefusesEmptyFacesAndBadSizes) {
    gfx::FontFace face;
    gfx::Font font;
    std::string message;
    // An empty face is refused even with a valid size, and the fixed message is set.
    EXPECT_FALSE(font.create(face, 12.0, &message));
    EXPECT_EQ(message, "Schrift nicht nutzbar");
    ASSERT_TRUE(face.load(gfxtest::kDejaVuSans));
    // Zero, negative, NaN, infinite and very large sizes are each refused, and the font is empty
    // after every refusal.
    for (double size : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), 1e6}) {
        EXPECT_FALSE(font.create(face, size)) << size;
        EXPECT_TRUE(font.empty());
    }
}

}  // namespace
