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

// Fills the placeholders ("%@", "%lu", "%ld") of a format one by one with the given texts; the
// texts are never read as formats themselves.
std::string fill(std::string_view format, std::initializer_list<std::string_view> values);

}  // namespace qlsearch
