#pragma once

#include "gfx/font.hpp"
#include "gfx/geometry.hpp"
#include "gfx/path.hpp"
#include "gfx/text_shaping.hpp"

namespace gfx {

// Appends the outlines of a shaped run to the path, with the run's origin (on the baseline) at
// `origin`. Returns false when the font is empty or the origin is not finite.
bool appendGlyphOutlines(Path& path, const Font& font, const GlyphRun& run, Point origin);

}  // namespace gfx
