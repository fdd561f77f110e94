/*
 * Sizes a loaded face. create clears the font first, then rejects an empty face or a size that is
 * not finite, not positive or above kMaxSize. It scales HarfBuzz's extents from font units by size
 * over units per em.
 */
#include "gfx/font.hpp"

#include "font_face_data.hpp"

#include <cmath>

namespace gfx {

bool Font::create(const FontFace& face, double size, std::string* message) {
    reset();
    if (face.empty() || !std::isfinite(size) || !(size > 0.0) || size > kMaxSize) {
        if (message) *message = "Schrift nicht nutzbar";
        return false;
    }
    const FontFaceData* data = face.data();
    hb_font_extents_t extents{};
    hb_font_get_h_extents(data->font.get(), &extents);
    scale_ = size / static_cast<double>(data->unitsPerEm);
    metrics_.size = size;
    metrics_.ascent = extents.ascender * scale_;
    // The sign is flipped so that a negative descender gives a positive descent.
    metrics_.descent = -extents.descender * scale_;
    metrics_.lineGap = extents.line_gap * scale_;
    face_ = face;
    return true;
}

void Font::reset() {
    face_.reset();
    metrics_ = {};
    scale_ = 0.0;
}

}  // namespace gfx
