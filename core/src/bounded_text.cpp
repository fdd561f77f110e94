#include "ql/bounded_text.hpp"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace ql {

std::string cutAtCharacter(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[cut] is the first byte left out; a continuation byte there means the cut splits a
    // character, so it moves back to that character's first byte.
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

std::string formatBounded(std::size_t capacity, const char* format, ...) {
    if (capacity == 0) return {};
    std::va_list args;
    va_start(args, format);
    std::va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0) {
        va_end(args);
        return {};
    }
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    return cutAtCharacter(std::string(buffer.data(), static_cast<std::size_t>(needed)),
                          capacity - 1);
}

}  // namespace ql
