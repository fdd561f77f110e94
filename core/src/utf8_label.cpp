/*
 * Checks a station name one character at a time. Each position must start a well-formed UTF-8
 * sequence whose lead byte is no ASCII control, and sequenceLength gives the step to the next
 * character. Only the plain space counts as blank for the non-space rule.
 */
#include "utf8_label.hpp"

#include <cstddef>
#include <cstdint>

namespace ql {

namespace {

constexpr size_t kMaxLabelBytes = 2048;

bool isContinuation(uint8_t byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// Length of the well-formed sequence starting at `pos`, or 0.
size_t sequenceLength(std::string_view text, size_t pos) {
    const auto lead = static_cast<uint8_t>(text[pos]);
    size_t length = 0;
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 could only start overlong forms, and leads of 0xF5 and above would exceed
    // U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    // The whole sequence must fit in the remaining text.
    if (text.size() - pos < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if (!isContinuation(static_cast<uint8_t>(text[pos + i]))) return 0;
    }
    // The second byte decides overlong forms, surrogates and values above U+10FFFF.
    const auto second = static_cast<uint8_t>(text[pos + 1]);
    // length is at least 2 here, so the second byte exists. For example, E0 80 80 would be an
    // overlong form of a one-byte character.
    if (lead == 0xE0 && second < 0xA0) return 0;
    if (lead == 0xED && second >= 0xA0) return 0;
    if (lead == 0xF0 && second < 0x90) return 0;
    if (lead == 0xF4 && second >= 0x90) return 0;
    return length;
}

}  // namespace

bool isValidUtf8Label(std::string_view text) {
    if (text.empty() || text.size() > kMaxLabelBytes) return false;
    bool hasNonSpace = false;
    for (size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<uint8_t>(text[pos]);
        if (byte < 0x20 || byte == 0x7F) return false;
        const size_t length = sequenceLength(text, pos);
        if (length == 0) return false;
        if (byte != ' ') hasNonSpace = true;
        pos += length;
    }
    return hasNonSpace;
}

}  // namespace ql
