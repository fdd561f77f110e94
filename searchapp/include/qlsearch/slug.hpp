#pragma once

#include <string>
#include <string_view>

namespace qlsearch {

// A folder-safe name part: diacritics folded away and lower-cased, then a to z and 0 to 9 kept
// and every run of anything else turned into one dash, at most 42 characters, no dash at either
// end; "ort" when nothing is left.
std::string QLSlug(std::string_view text);

}  // namespace qlsearch
