/*
 * Builds a lowercase ASCII slug of at most 42 characters. folded strips accents by NFD and by
 * dropping nonspacing marks, then lowercases; QLSlug keeps a–z and 0–9 and turns each run of other
 * units into one hyphen.
 */
#include "qlsearch/slug.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace qlsearch {
namespace {

constexpr size_t kSlugLimit = 42;

// NFD without the nonspacing marks: "ö" becomes "o", "é" becomes "e".
icu::UnicodeString folded(std::string_view text) {
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return source;
    icu::UnicodeString decomposed = nfd->normalize(source, status);
    if (U_FAILURE(status)) return source;
    icu::UnicodeString out;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        // A letter with no decomposition, such as ß, is kept here and later becomes a hyphen.
        if (u_charType(c) != U_NON_SPACING_MARK) out.append(c);
        i += U16_LENGTH(c);
    }
    return out.toLower(icu::Locale("en_US_POSIX"));
}

}  // namespace

std::string QLSlug(std::string_view text) {
    const icu::UnicodeString units = folded(text);
    std::string slug;
    // Stops once 42 characters are in, and trailing hyphens go afterwards. "Köln Hbf!" gives
    // "koln-hbf", and text with no letter or digit gives "ort".
    for (int32_t i = 0; i < units.length() && slug.size() < kSlugLimit; ++i) {
        const char16_t unit = units.charAt(i);
        if ((unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9'))
            slug.push_back(static_cast<char>(unit));
        else if (!slug.empty() && slug.back() != '-')
            slug.push_back('-');
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return slug.empty() ? "ort" : slug;
}

}  // namespace qlsearch
