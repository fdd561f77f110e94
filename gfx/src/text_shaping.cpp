#include "gfx/text_shaping.hpp"

#include "bidi_levels.hpp"
#include "font_face_data.hpp"
#include "font_fallback.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>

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

using Buffer = std::unique_ptr<hb_buffer_t, HbBufferDeleter>;

// Font index as in Glyph::font.
const Font* fontAt(const Font& font, const GlyphRun& run, std::uint16_t index) {
    if (index == 0) return &font;
    return index <= run.fallbacks.size() ? &run.fallbacks[index - 1] : nullptr;
}

// Shaped glyphs of a buffer appended to the run, the pen starting at `penX` pixels. HarfBuzz
// hands right-to-left pieces back in visual order already; pen positions in integer font units
// are summed exactly before scaling. The run grows by push_back alone: reserving the exact size
// for each piece would copy the whole run again per piece.
void appendGlyphs(hb_buffer_t* buffer, const Font& font, std::uint16_t fontIndex, double penX,
                  GlyphRun& run) {
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    const double scale = font.scale();
    long long unitsX = 0;
    long long unitsY = 0;
    for (unsigned i = 0; i < count; ++i) {
        Glyph glyph;
        glyph.id = infos[i].codepoint;
        glyph.cluster = infos[i].cluster;
        glyph.x = penX + static_cast<double>(unitsX + positions[i].x_offset) * scale;
        glyph.y = -static_cast<double>(unitsY + positions[i].y_offset) * scale;
        glyph.font = fontIndex;
        run.glyphs.push_back(glyph);
        unitsX += positions[i].x_advance;
        unitsY += positions[i].y_advance;
    }
    run.advance = penX + static_cast<double>(unitsX) * scale;
}

bool hasNotdef(const GlyphRun& run) {
    return std::any_of(run.glyphs.begin(), run.glyphs.end(),
                       [](const Glyph& glyph) { return glyph.id == 0; });
}

// One character of the text: its code point (U+FFFD for invalid bytes) and bytes.
struct Character {
    std::uint32_t codepoint = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

std::vector<Character> charactersOf(std::string_view utf8) {
    std::vector<Character> characters;
    Buffer buffer(hb_buffer_create());
    hb_buffer_add_utf8(buffer.get(), utf8.data(), static_cast<int>(utf8.size()), 0,
                       static_cast<int>(utf8.size()));
    if (!hb_buffer_allocation_successful(buffer.get())) return characters;
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    characters.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        characters[i].codepoint = infos[i].codepoint;
        characters[i].offset = infos[i].cluster;
        const std::uint32_t end =
            i + 1 < count ? infos[i + 1].cluster : static_cast<std::uint32_t>(utf8.size());
        characters[i].length = end - infos[i].cluster;
    }
    return characters;
}

// The language fontconfig and HarfBuzz are told for a script; Han goes with the kana or Hangul
// in the same text (Japanese, Korean), else is taken as Simplified Chinese.
std::string languageTag(hb_script_t script, bool kana, bool hangul) {
    if (script == HB_SCRIPT_HAN) return kana ? "ja" : hangul ? "ko" : "zh-cn";
    const hb_language_t language = languageForScript(script);
    return language == HB_LANGUAGE_INVALID ? std::string() : hb_language_to_string(language);
}

// A piece of the text set with one font in one direction.
struct Piece {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::uint16_t font = 0;  // as Glyph::font
    std::uint8_t level = 0;
    std::string language;
};

// Splits the text into pieces of one font and one direction: characters the font lacks go to
// an installed face that has them; marks and joiners stay with their base; spaces, digits and
// punctuation stay with the face before them when it has them. Empty when the font alone sets
// the text in one direction.
std::vector<Piece> piecesOf(const Font& font, std::string_view utf8, GlyphRun& run) {
    const std::vector<Character> characters = charactersOf(utf8);
    hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
    bool kana = false;
    bool hangul = false;
    std::vector<hb_script_t> scripts(characters.size());
    std::string textLanguage;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        scripts[i] = hb_unicode_script(funcs, characters[i].codepoint);
        kana = kana || scripts[i] == HB_SCRIPT_HIRAGANA || scripts[i] == HB_SCRIPT_KATAKANA;
        hangul = hangul || scripts[i] == HB_SCRIPT_HANGUL;
    }
    for (hb_script_t script : scripts) {
        if (textLanguage.empty()) textLanguage = languageTag(script, kana, hangul);
    }

    std::vector<std::uint32_t> codepoints(characters.size());
    for (std::size_t i = 0; i < characters.size(); ++i) codepoints[i] = characters[i].codepoint;
    const BidiLevels bidi = bidiLevels(codepoints);
    run.rightToLeft = bidi.paragraph == 1;

    std::vector<Piece> pieces;
    bool anyFallback = false;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const Character& c = characters[i];
        const hb_script_t script = scripts[i];
        const hb_unicode_general_category_t category =
            hb_unicode_general_category(funcs, c.codepoint);
        const bool mark = category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
                          category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
                          category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
                          category == HB_UNICODE_GENERAL_CATEGORY_FORMAT;
        const bool common = script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED ||
                            script == HB_SCRIPT_UNKNOWN;
        const Piece* last = pieces.empty() ? nullptr : &pieces.back();
        const Font* lastFont = last ? fontAt(font, run, last->font) : nullptr;
        std::uint16_t chosen = 0;
        std::string language;
        if (last &&
            (mark || (common && last->font != 0 && faceHasGlyph(lastFont->face(), c.codepoint)))) {
            chosen = last->font;
            language = last->language;
        } else if (faceHasGlyph(font.face(), c.codepoint)) {
            chosen = 0;
        } else if (last && last->font != 0 && faceHasGlyph(lastFont->face(), c.codepoint)) {
            chosen = last->font;
            language = last->language;
        } else {
            language = common ? textLanguage : languageTag(script, kana, hangul);
            const FontFace face = fallbackFace(c.codepoint, language);
            if (!face.empty()) {
                const auto known = std::find_if(run.fallbacks.begin(), run.fallbacks.end(),
                                                [&](const Font& f) { return f.face() == face; });
                if (known != run.fallbacks.end()) {
                    chosen = static_cast<std::uint16_t>(known - run.fallbacks.begin() + 1);
                } else if (run.fallbacks.size() < UINT16_MAX) {
                    Font fallback;
                    if (fallback.create(face, font.size())) {
                        run.fallbacks.push_back(fallback);
                        chosen = static_cast<std::uint16_t>(run.fallbacks.size());
                    }
                }
            }
        }
        anyFallback = anyFallback || chosen != 0;
        const std::uint8_t level = bidi.levels[i];
        if (last && last->font == chosen && last->level == level) {
            pieces.back().length = c.offset + c.length - last->offset;
            continue;
        }
        pieces.push_back({c.offset, c.length, chosen, level, language});
    }
    // With the font alone, pieces differ only in direction.
    if (!anyFallback && pieces.size() < 2) pieces.clear();
    return pieces;
}

// Shapes the text in pieces, in visual order; false when HarfBuzz runs out of memory.
bool shapePieces(const Font& font, std::string_view utf8, const std::vector<Piece>& pieces,
                 GlyphRun& run) {
    std::vector<std::uint8_t> levels(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) levels[i] = pieces[i].level;
    run.advance = 0.0;
    for (std::size_t index : visualOrder(levels)) {
        const Piece& piece = pieces[index];
        const Font& pieceFont = *fontAt(font, run, piece.font);
        Buffer buffer(hb_buffer_create());
        // The whole text goes in as context, so that clusters count bytes of the whole text and
        // letters join across the piece's ends. HarfBuzz reads only the piece and a few
        // characters either side of it, so this costs no pass over the whole text.
        hb_buffer_add_utf8(buffer.get(), utf8.data(), static_cast<int>(utf8.size()), piece.offset,
                           static_cast<int>(piece.length));
        hb_buffer_set_direction(buffer.get(),
                                piece.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer.get());
        const std::string language =
            piece.language.empty() ? languageTag(hb_buffer_get_script(buffer.get()), false, false)
                                   : piece.language;
        if (!language.empty())
            hb_buffer_set_language(buffer.get(), hb_language_from_string(language.c_str(), -1));
        hb_shape(pieceFont.face().data()->font.get(), buffer.get(), nullptr, 0);
        if (!hb_buffer_allocation_successful(buffer.get())) return false;
        appendGlyphs(buffer.get(), pieceFont, piece.font, run.advance, run);
    }
    return true;
}

}  // namespace

const Font* glyphFont(const Font& font, const GlyphRun& run, const Glyph& glyph) {
    return fontAt(font, run, glyph.font);
}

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
    Buffer buffer(hb_buffer_create());
    if (!hb_buffer_allocation_successful(buffer.get())) {
        fail(message, "Text nicht setzbar");
        return false;
    }
    hb_buffer_add_utf8(buffer.get(), utf8.data(), static_cast<int>(utf8.size()), 0,
                       static_cast<int>(utf8.size()));
    bool rightToLeft = false;
    {
        // Before shaping, the buffer holds the text's code points.
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
        std::vector<std::uint32_t> codepoints(count);
        for (unsigned i = 0; i < count; ++i) codepoints[i] = infos[i].codepoint;
        rightToLeft = anyRightToLeft(codepoints);
    }
    hb_buffer_guess_segment_properties(buffer.get());
    // guess_segment_properties fills in the locale's language; prefer the text's own.
    const hb_language_t language = languageForScript(hb_buffer_get_script(buffer.get()));
    if (language != HB_LANGUAGE_INVALID) hb_buffer_set_language(buffer.get(), language);
    hb_shape(font.face().data()->font.get(), buffer.get(), nullptr, 0);
    if (!hb_buffer_allocation_successful(buffer.get())) {
        fail(message, "Text nicht setzbar");
        return false;
    }
    run.rightToLeft = hb_buffer_get_direction(buffer.get()) == HB_DIRECTION_RTL;
    appendGlyphs(buffer.get(), font, 0, 0.0, run);
    if (!hasNotdef(run) && !rightToLeft) return true;

    // Characters the font lacks, or text of both directions (one buffer runs in one direction
    // only): shaped again in pieces, with faces that have the characters, in visual order. When
    // no installed face has any of them and the text runs one way, the run stays as the font
    // alone set it.
    GlyphRun pieced;
    const std::vector<Piece> pieces = piecesOf(font, utf8, pieced);
    if (pieces.empty()) return true;
    if (!shapePieces(font, utf8, pieces, pieced)) {
        run = {};
        fail(message, "Text nicht setzbar");
        return false;
    }
    run = std::move(pieced);
    return true;
}

double measureText(const Font& font, std::string_view utf8) {
    GlyphRun run;
    if (!shapeText(font, utf8, run)) return 0.0;
    return run.advance;
}

}  // namespace gfx
