#pragma once

#include <hb.h>

#include <memory>

namespace gfx {

struct HbFaceDeleter {
    void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct HbFontDeleter {
    void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};

// The shared, immutable part of a font face. The HarfBuzz font is scaled to font units
// (scale = units per em), so shaping and outlines come out exact and unrounded; a Font
// multiplies by its pixel scale in double precision.
struct FontFaceData {
    std::unique_ptr<hb_face_t, HbFaceDeleter> face;
    std::unique_ptr<hb_font_t, HbFontDeleter> font;
    unsigned unitsPerEm = 0;
    unsigned glyphCount = 0;
};

}  // namespace gfx
