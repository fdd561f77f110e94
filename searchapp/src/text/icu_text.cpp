/*
 * Converts between UTF-8 and ICU's UTF-16 strings, and moves a UTF-16 cut onto a character cluster
 * boundary using ICU's root-locale character break iterator when that iterator can be created.
 */
#include "icu_text.hpp"

#include <unicode/brkiter.h>
#include <unicode/utf16.h>

#include <memory>

namespace qlsearch {

icu::UnicodeString toUnicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

int32_t clusterBoundary(const icu::UnicodeString& text, int32_t at, ClusterSide side) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status)) {
        clusters->setText(text);
        if (clusters->isBoundary(at)) return at;
        return side == ClusterSide::Start ? clusters->preceding(at) : clusters->following(at);
    }
    // Fallback without the iterator: only a cut between a lead and a trail surrogate moves. For a
    // pair at units 4–5, a cut at 5 gives 4 for Start and 6 for End.
    const bool inPair = at > 0 && at < text.length() && U16_IS_TRAIL(text.charAt(at)) &&
                        U16_IS_LEAD(text.charAt(at - 1));
    if (!inPair) return at;
    return side == ClusterSide::Start ? at - 1 : at + 1;
}

}  // namespace qlsearch
