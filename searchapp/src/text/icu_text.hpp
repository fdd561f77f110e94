#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace qlsearch {

// UTF-8 to UTF-16 as ICU converts it: each maximal invalid subsequence becomes one U+FFFD.
icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

// Which way a cut inside a character cluster moves.
enum class ClusterSide { Start, End };

// The cut at unit `at` of text on a character cluster boundary: `at` itself when it is one, else
// the start or the end of the cluster it falls in. Without the break rules at hand, only a
// surrogate pair is kept whole.
int32_t clusterBoundary(const icu::UnicodeString& text, int32_t at, ClusterSide side);

}  // namespace qlsearch
