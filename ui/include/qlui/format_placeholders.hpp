#pragma once

#include <cstddef>
#include <string_view>

namespace qlui {

// A printf placeholder of the catalogue's texts: '%', an optional precision ".<digits>", an
// optional length "ll", "l" or "z", then one of the conversions @ d f s u. Any other '%' (as in
// "30 % ihrer") is literal text. Header-only, because the build-time catalogue check uses it too.

// Length of the placeholder that starts at text[pos], or 0 when none starts there.
inline std::size_t placeholderLengthAt(std::string_view text, std::size_t pos) {
    const std::size_t n = text.size();
    if (pos >= n || text[pos] != '%') return 0;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t j = pos + 1;
    if (j + 1 < n && text[j] == '.' && isDigit(text[j + 1])) {
        j += 2;
        while (j < n && isDigit(text[j])) ++j;
    }
    auto isConversion = [](char c) {
        return c == '@' || c == 'd' || c == 'f' || c == 's' || c == 'u';
    };
    for (std::string_view length : {"ll", "l", "z", ""}) {
        const std::size_t end = j + length.size();
        if (end < n && text.substr(j, length.size()) == length && isConversion(text[end])) {
            return end + 1 - pos;
        }
    }
    return 0;
}

// The next placeholder at or after pos (empty when there is none); pos moves behind it.
inline std::string_view nextPlaceholder(std::string_view text, std::size_t& pos) {
    for (; pos < text.size(); ++pos) {
        if (const std::size_t length = placeholderLengthAt(text, pos)) {
            const std::string_view found = text.substr(pos, length);
            pos += length;
            return found;
        }
    }
    return {};
}

// True when both texts hold the same placeholders in the same order.
inline bool samePlaceholders(std::string_view a, std::string_view b) {
    std::size_t pa = 0, pb = 0;
    while (true) {
        const std::string_view x = nextPlaceholder(a, pa);
        const std::string_view y = nextPlaceholder(b, pb);
        if (x != y) return false;
        if (x.empty()) return true;
    }
}

}  // namespace qlui
