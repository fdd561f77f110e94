#include "gfx/text_shaping.hpp"

#include "font_face_data.hpp"

#include <climits>
#include <memory>

namespace gfx {

namespace {

struct HbBufferDeleter {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

// The language a script is most often written in, so that language-specific forms follow the
// text rather than the process locale. Scripts not listed keep HarfBuzz's default.
hb_language_t languageForScript(hb_script_t script) {
    struct Entry {
        hb_script_t script;
        const char* language;
    };
    static constexpr Entry kLanguages[] = {
        {HB_SCRIPT_ARABIC, "ar"},   {HB_SCRIPT_HEBREW, "he"},   {HB_SCRIPT_DEVANAGARI, "hi"},
        {HB_SCRIPT_BENGALI, "bn"},  {HB_SCRIPT_TAMIL, "ta"},    {HB_SCRIPT_THAI, "th"},
        {HB_SCRIPT_GREEK, "el"},    {HB_SCRIPT_CYRILLIC, "ru"}, {HB_SCRIPT_HAN, "zh"},
        {HB_SCRIPT_HIRAGANA, "ja"}, {HB_SCRIPT_KATAKANA, "ja"}, {HB_SCRIPT_HANGUL, "ko"},
        {HB_SCRIPT_ARMENIAN, "hy"}, {HB_SCRIPT_GEORGIAN, "ka"}, {HB_SCRIPT_LATIN, "en"},
    };
    for (const Entry& entry : kLanguages) {
        if (entry.script == script) return hb_language_from_string(entry.language, -1);
    }
    return HB_LANGUAGE_INVALID;
}

void fail(std::string* message, const char* text) {
    if (message) *message = text;
}

}  // namespace

bool shapeText(const Font& font, std::string_view utf8, GlyphRun& run, std::string* message) {
    run = {};
    if (font.empty()) {
        fail(message, "Schrift nicht nutzbar");
        return false;
    }
    if (utf8.size() > kMaxShapedBytes || utf8.size() > static_cast<std::size_t>(INT_MAX)) {
        fail(message, "Text zu lang");
        return false;
    }
    std::unique_ptr<hb_buffer_t, HbBufferDeleter> buffer(hb_buffer_create());
    if (!hb_buffer_allocation_successful(buffer.get())) {
        fail(message, "Text nicht setzbar");
        return false;
    }
    hb_buffer_add_utf8(buffer.get(), utf8.data(), static_cast<int>(utf8.size()), 0,
                       static_cast<int>(utf8.size()));
    hb_buffer_guess_segment_properties(buffer.get());
    // guess_segment_properties fills in the locale's language; prefer the text's own.
    const hb_language_t language = languageForScript(hb_buffer_get_script(buffer.get()));
    if (language != HB_LANGUAGE_INVALID) hb_buffer_set_language(buffer.get(), language);
    hb_shape(font.face().data()->font.get(), buffer.get(), nullptr, 0);
    if (!hb_buffer_allocation_successful(buffer.get())) {
        fail(message, "Text nicht setzbar");
        return false;
    }

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    const double scale = font.scale();
    run.rightToLeft = hb_buffer_get_direction(buffer.get()) == HB_DIRECTION_RTL;
    run.glyphs.reserve(count);
    // HarfBuzz hands right-to-left runs back in visual order already; pen positions in
    // integer font units are summed exactly before scaling.
    long long penX = 0;
    long long penY = 0;
    for (unsigned i = 0; i < count; ++i) {
        Glyph glyph;
        glyph.id = infos[i].codepoint;
        glyph.cluster = infos[i].cluster;
        glyph.x = static_cast<double>(penX + positions[i].x_offset) * scale;
        glyph.y = -static_cast<double>(penY + positions[i].y_offset) * scale;
        run.glyphs.push_back(glyph);
        penX += positions[i].x_advance;
        penY += positions[i].y_advance;
    }
    run.advance = static_cast<double>(penX) * scale;
    return true;
}

double measureText(const Font& font, std::string_view utf8) {
    GlyphRun run;
    if (!shapeText(font, utf8, run)) return 0.0;
    return run.advance;
}

}  // namespace gfx
