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
    // 0: a glyph of the font the run was shaped with; n: of the run's fallbacks[n - 1].
    std::uint16_t font = 0;
};

// Glyphs in visual order, left to right, also for right-to-left scripts.
struct GlyphRun {
    std::vector<Glyph> glyphs;
    // Installed faces, at the font's size, that set the characters the font has no glyph for.
    std::vector<Font> fallbacks;
    double advance = 0.0;      // sum of the shaped advances in pixels
    bool rightToLeft = false;  // the line's direction, taken from its first strong character
};

// The font that draws the glyph: `font` (the one the run was shaped with) or one of the run's
// fallbacks; null for an index the run does not hold.
const Font* glyphFont(const Font& font, const GlyphRun& run, const Glyph& glyph);

// Texts longer than this are not shaped.
inline constexpr std::size_t kMaxShapedBytes = std::size_t{1} << 20;

// Shapes UTF-8 text with the font; direction, script and language are guessed from the text
// (its first strong character decides the direction). Invalid bytes shape as U+FFFD.
// Text the font covers is shaped as one piece. When the font lacks characters, each run of
// them is shaped with an installed face that has them (fontconfig chooses it), the rest stays
// with the font, and the pieces are put in visual order by the line's directions; characters
// no installed face has keep the font's .notdef glyph.
bool shapeText(const Font& font, std::string_view utf8, GlyphRun& run,
               std::string* message = nullptr);

// The advance width in pixels of the shaped text; 0 when the font is empty or shaping fails.
double measureText(const Font& font, std::string_view utf8);

}  // namespace gfx
