#pragma once

#include <string_view>

namespace ql {

// How deep JSON from outside the program may nest. Copying, comparing or walking a parsed tree
// recurses once per level, so deeper texts are refused before any tree is built.
inline constexpr int kJsonDepthLimit = 64;

// True when the JSON text nests arrays and objects at most `limit` deep, counted outside
// strings. Texts that are not JSON are judged by the same count; the parser refuses them later.
bool jsonDepthWithin(std::string_view text, int limit = kJsonDepthLimit);

}  // namespace ql
