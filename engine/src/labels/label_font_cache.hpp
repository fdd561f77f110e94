#pragma once

#include <cstdint>

#include "gfx/font_face.hpp"

namespace ql3d {

// The face for label font `font` (0..4): that font when it loads, else Inter, else an empty
// face. The returned handle keeps the face alive even when the folder changes meanwhile.
gfx::FontFace labelFontFace(std::int32_t font);

}  // namespace ql3d
