#pragma once

#include <cstddef>
#include <string>

namespace ql {

// printf into a buffer of `capacity` bytes (the terminating NUL included), as fixed status
// buffers do; a text that does not fit is cut before the first UTF-8 character that would
// not fit whole, never inside one.
std::string formatBounded(std::size_t capacity, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The longest prefix of text of at most maxBytes bytes that ends on a character boundary.
std::string cutAtCharacter(const std::string& text, std::size_t maxBytes);

}  // namespace ql
