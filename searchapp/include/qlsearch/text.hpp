#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qlsearch {

// The text with white space and line breaks (Unicode's, not only ASCII's) removed at both ends.
std::string trimmed(std::string_view text);

// A JSON string trimmed; any other value gives the empty text.
std::string QLText(const nlohmann::json& value);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// Length in UTF-16 code units, the measure of the length limits; each invalid byte counts one.
std::size_t utf16Length(std::string_view text);

// At most this many characters of an outside text are shown in a list row or tooltip.
inline constexpr std::size_t kShownLimit = 300;

// The text as a list row or tooltip shows it: a text of more than kShownLimit characters
// (code points, so a combining mark counts as one) is cut to kShownLimit - 1 and ends with "…".
// The cut moves back to the start of its character cluster when that is near, else it falls
// inside the cluster: a letter under thousands of accents is one cluster that no elision can
// shorten, and all of it would be laid out at every paint. The result is valid UTF-8: bytes that
// are not show as U+FFFD, one (and one character of the bound) for each maximal invalid
// subsequence; a valid text within the bound comes back unchanged.
std::string shownText(std::string_view text);

// Fills the placeholders ("%@", "%lu", "%ld") of a format one by one with the given texts; the
// texts are never read as formats themselves.
std::string fill(std::string_view format, std::initializer_list<std::string_view> values);

}  // namespace qlsearch
