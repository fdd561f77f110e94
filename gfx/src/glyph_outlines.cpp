/*
 * Appends the outlines of shaped glyphs to a path. For each glyph, an OutlineSink on the stack
 * holds the target path, the glyph font's pixel scale and the glyph's position. HarfBuzz walks the
 * outline and calls the five draw callbacks, which convert each point and pass it to the matching
 * Path method. The callback table is built once and shared by every call.
 */
#include "gfx/glyph_outlines.hpp"

#include "font_face_data.hpp"

namespace gfx {

namespace {

// Where one glyph's outline goes: font units (y up) to user pixels (y down).
struct OutlineSink {
    Path* path;
    double scale;
    double x;
    double y;

    double px(float fx) const { return x + static_cast<double>(fx) * scale; }
    // Font y grows upward and pixel y grows downward, hence the minus. With a scale of 0.016 (16
    // px over 1000 units), a point 700 units up drawn at y = 100 lands at 88.8.
    double py(float fy) const { return y - static_cast<double>(fy) * scale; }
};

void moveTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    auto* sink = static_cast<OutlineSink*>(data);
    sink->path->moveTo(sink->px(x), sink->py(y));
}

void lineTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    auto* sink = static_cast<OutlineSink*>(data);
    sink->path->lineTo(sink->px(x), sink->py(y));
}

void quadTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y,
            void*) {
    auto* sink = static_cast<OutlineSink*>(data);
    sink->path->quadTo(sink->px(cx), sink->py(cy), sink->px(x), sink->py(y));
}

void cubicTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
             float c2y, float x, float y, void*) {
    auto* sink = static_cast<OutlineSink*>(data);
    sink->path->cubicTo(sink->px(c1x), sink->py(c1y), sink->px(c2x), sink->py(c2y), sink->px(x),
                        sink->py(y));
}

void closePath(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
    static_cast<OutlineSink*>(data)->path->close();
}

// One immutable set of callbacks for the process; HarfBuzz allows sharing it between threads.
hb_draw_funcs_t* drawFuncs() {
    // This is initialised once on first use, the language makes that initialisation thread-safe,
    // and the table is never destroyed.
    static hb_draw_funcs_t* const funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(f, moveTo, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(f, lineTo, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(f, quadTo, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(f, cubicTo, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(f, closePath, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

}  // namespace

bool appendGlyphOutlines(Path& path, const Font& font, const GlyphRun& run, Point origin) {
    // The result is false only for an empty font or a non-finite origin. Glyphs for which
    // glyphFont gives no usable font are skipped, and the result stays true.
    if (font.empty() || !isFinite(origin)) return false;
    for (const Glyph& glyph : run.glyphs) {
        const Font* glyphFrom = glyphFont(font, run, glyph);
        if (!glyphFrom || glyphFrom->empty()) continue;
        hb_font_t* hbFont = glyphFrom->face().data()->font.get();
        // The sink lives for one glyph, and HarfBuzz receives its address as the callback data.
        OutlineSink sink{&path, glyphFrom->scale(), origin.x + glyph.x, origin.y + glyph.y};
#if HB_VERSION_ATLEAST(7, 0, 0)
        hb_font_draw_glyph(hbFont, glyph.id, drawFuncs(), &sink);
#else
        hb_font_get_glyph_shape(hbFont, glyph.id, drawFuncs(), &sink);
#endif
        // Outlines are closed figures; a font that leaves one open must not join the next.
        path.close();
    }
    return true;
}

}  // namespace gfx
