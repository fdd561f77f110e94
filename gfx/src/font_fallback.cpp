#include "font_fallback.hpp"

#include "font_face_data.hpp"

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace gfx {

namespace {

struct FcConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct FcPatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FcFontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

// A font fontconfig offers; the character set belongs to the font set it came from.
struct Candidate {
    std::string path;
    unsigned index = 0;
    const FcCharSet* charset = nullptr;
};

// The fonts for one language in fontconfig's order of preference.
struct LanguageFonts {
    std::unique_ptr<FcFontSet, FcFontSetDeleter> set;
    std::vector<Candidate> candidates;
};

// One per process; the mutex guards everything. Fontconfig gets a configuration of its own, so
// that nothing here touches the default one a host application may use.
struct FallbackCache {
    std::mutex mutex;
    bool configTried = false;
    std::unique_ptr<FcConfig, FcConfigDeleter> config;
    std::map<std::string, LanguageFonts> languages;
    std::map<std::pair<std::string, unsigned>, FontFace> faces;  // empty: failed, not retried

    const LanguageFonts& fontsFor(const std::string& language);
    const FontFace& face(const Candidate& candidate);
};

FallbackCache& fallbackCache() {
    static FallbackCache cache;
    return cache;
}

// Outline fonts only: bitmap and colour glyphs have no outlines to fill.
bool drawable(const FcPattern* font) {
    FcBool outline = FcFalse;
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) return false;
    FcBool color = FcFalse;
    return FcPatternGetBool(font, FC_COLOR, 0, &color) != FcResultMatch || !color;
}

const LanguageFonts& FallbackCache::fontsFor(const std::string& language) {
    auto [it, fresh] = languages.try_emplace(language);
    LanguageFonts& fonts = it->second;
    if (!fresh || !config) return fonts;
    std::unique_ptr<FcPattern, FcPatternDeleter> pattern(FcPatternCreate());
    if (!pattern) return fonts;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!language.empty())
        FcPatternAddString(pattern.get(), FC_LANG,
                           reinterpret_cast<const FcChar8*>(language.c_str()));
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // Untrimmed: when a font turns out broken, the next one with the character stands in.
    fonts.set.reset(FcFontSort(config.get(), pattern.get(), FcFalse, nullptr, &result));
    if (!fonts.set) return fonts;
    for (int i = 0; i < fonts.set->nfont; ++i) {
        const FcPattern* font = fonts.set->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        int index = 0;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !charset ||
            !drawable(font)) {
            continue;
        }
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        // The high half names an instance of a variable font; the face is the low half.
        const unsigned face = static_cast<unsigned>(index) & 0xFFFFu;
        fonts.candidates.push_back({reinterpret_cast<const char*>(file), face, charset});
    }
    return fonts;
}

const FontFace& FallbackCache::face(const Candidate& candidate) {
    auto [it, fresh] = faces.try_emplace({candidate.path, candidate.index});
    if (fresh) it->second.load(candidate.path, nullptr, candidate.index);
    return it->second;
}

}  // namespace

bool faceHasGlyph(const FontFace& face, std::uint32_t codepoint) {
    if (face.empty()) return false;
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(face.data()->font.get(), codepoint, &glyph) && glyph != 0;
}

FontFace fallbackFace(std::uint32_t codepoint, const std::string& language) {
    FallbackCache& cache = fallbackCache();
    std::lock_guard lock(cache.mutex);
    if (!cache.configTried) {
        cache.configTried = true;
        cache.config.reset(FcInitLoadConfigAndFonts());
    }
    for (const Candidate& candidate : cache.fontsFor(language).candidates) {
        if (!FcCharSetHasChar(candidate.charset, codepoint)) continue;
        // Fontconfig's list may be older than the file: the face itself must have the glyph.
        const FontFace& face = cache.face(candidate);
        if (faceHasGlyph(face, codepoint)) return face;
    }
    return {};
}

}  // namespace gfx
