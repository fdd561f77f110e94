#pragma once

#include <cstdint>
#include <string>

#include "gfx/font_face.hpp"

namespace gfx {

// Whether the face's character map has a glyph for the character.
bool faceHasGlyph(const FontFace& face, std::uint32_t codepoint);

// An installed face with a glyph for the character, chosen by fontconfig among the fonts that
// suit `language` (a tag such as "zh-cn"; may be empty), sans-serif first. Empty when fontconfig
// knows no such font or none of them loads. Thread-safe: the font list and every face loaded
// are kept for the process behind one lock, and a file that failed is not tried again.
FontFace fallbackFace(std::uint32_t codepoint, const std::string& language);

}  // namespace gfx
