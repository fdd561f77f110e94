/*
 * Checks byte strings for well-formed UTF-8. utf8SequenceLength learns the sequence length from
 * the lead byte, requires each following byte to be a continuation byte while assembling the code
 * point, and rejects overlong forms, values past U+10FFFF and surrogates. validUtf8 steps through
 * the string by those lengths and stops at the first 0.
 */
#include "system/utf8.hpp"

#include <cstdint>

namespace qlinstall {

size_t utf8SequenceLength(const std::string& s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    size_t length = 0;
    uint32_t value = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) {
        length = 2;
        value = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        value = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        value = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    // Smallest code point each length may carry, indexed by length: C0 80 assembles to 0, which is
    // below 0x80, so that two-byte form is rejected as overlong.
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool validUtf8(const std::string& text) {
    // An empty string yields true.
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

}  // namespace qlinstall
