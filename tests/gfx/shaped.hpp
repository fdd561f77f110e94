#pragma once

#include "gfx/font.hpp"
#include "gfx/text_shaping.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace gfxtest {

inline gfx::Font fontFrom(const std::string& path, double size = 20.0) {
    gfx::FontFace face;
    EXPECT_TRUE(face.load(path));
    gfx::Font font;
    EXPECT_TRUE(font.create(face, size));
    return font;
}

inline gfx::GlyphRun shaped(const gfx::Font& font, const std::string& text) {
    gfx::GlyphRun run;
    EXPECT_TRUE(gfx::shapeText(font, text, run)) << text;
    return run;
}

// Glyphs the font has no outline for: glyph 0, .notdef, drawn as a box.
inline std::size_t notdefCount(const gfx::GlyphRun& run) {
    std::size_t count = 0;
    for (const gfx::Glyph& glyph : run.glyphs) count += glyph.id == 0;
    return count;
}

}  // namespace gfxtest
