#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/font.hpp"

namespace gfx {

// One placed glyph: x, y is its origin relative to the run's origin in pixels (y down).
struct Glyph {
    std::uint32_t id = 0;
    std::uint32_t cluster = 0;  // byte offset of its first character in the text
    double x = 0.0;
    double y = 0.0;
};

// Glyphs in visual order, left to right, also for right-to-left scripts.
struct GlyphRun {
    std::vector<Glyph> glyphs;
    double advance = 0.0;  // sum of the shaped advances in pixels
    bool rightToLeft = false;
};

// Texts longer than this are not shaped.
inline constexpr std::size_t kMaxShapedBytes = std::size_t{1} << 20;

// Shapes UTF-8 text with the font; direction, script and language are guessed from the text
// (its first strong character decides the direction). Invalid bytes shape as U+FFFD.
bool shapeText(const Font& font, std::string_view utf8, GlyphRun& run,
               std::string* message = nullptr);

// The advance width in pixels of the shaped text; 0 when the font is empty or shaping fails.
double measureText(const Font& font, std::string_view utf8);

}  // namespace gfx
