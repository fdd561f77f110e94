#pragma once

#include <string_view>

namespace ql {

// A station name as the route package allows it: 1 to 2048 bytes of well-formed UTF-8 (no
// overlong forms, no surrogates, nothing above U+10FFFF), no ASCII control character, and at
// least one character other than a space.
bool isValidUtf8Label(std::string_view text);

}  // namespace ql
