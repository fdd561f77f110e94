#pragma once

#include <cstddef>
#include <string>

namespace qlinstall {

// Length of the well-formed UTF-8 sequence at text[at], or 0 when there is none.
size_t utf8SequenceLength(const std::string& text, size_t at);

bool validUtf8(const std::string& text);

}  // namespace qlinstall
