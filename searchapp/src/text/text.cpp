#include "qlsearch/text.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "icu_text.hpp"
#include "qlui/format_placeholders.hpp"

namespace qlsearch {
namespace {

// Decodes one strict UTF-8 sequence at text[pos]; returns its length, 0 when it is invalid.
size_t decode(std::string_view text, size_t pos, char32_t* out) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        *out = lead;
        return 1;
    }
    size_t length;
    char32_t value;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - pos < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(pos + i) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *out = value;
    return length;
}

// White space and line breaks as the toolkit's trimming set has them.
bool isSpace(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85) return true;
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

}  // namespace

std::string trimmed(std::string_view text) {
    size_t begin = 0;
    size_t end = begin;
    size_t pos = 0;
    bool seen = false;
    while (pos < text.size()) {
        char32_t c = 0;
        size_t length = decode(text, pos, &c);
        const bool space = length != 0 && isSpace(c);
        if (length == 0) length = 1;
        if (!space) {
            if (!seen) begin = pos;
            seen = true;
            end = pos + length;
        }
        pos += length;
    }
    return seen ? std::string(text.substr(begin, end - begin)) : std::string();
}

std::string QLText(const nlohmann::json& value) {
    if (!value.is_string()) return {};
    return trimmed(value.get_ref<const std::string&>());
}

bool isValidUtf8(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        char32_t c = 0;
        const size_t length = decode(text, pos, &c);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

size_t utf16Length(std::string_view text) {
    size_t units = 0;
    for (size_t pos = 0; pos < text.size();) {
        char32_t c = 0;
        const size_t length = decode(text, pos, &c);
        units += length == 4 ? 2 : 1;
        pos += length == 0 ? 1 : length;
    }
    return units;
}

std::string shownText(std::string_view text) {
    // Counted as ICU converts: a maximal invalid subsequence is one U+FFFD, so one character.
    // Only the front is read: the bound and one character beyond it for the cluster test.
    size_t pos = 0;
    size_t count = 0;
    bool valid = true;
    while (pos < text.size() && count <= kShownLimit) {
        UChar32 c = 0;
        U8_NEXT(text.data(), pos, text.size(), c);
        valid = valid && c >= 0;
        ++count;
    }
    if (count <= kShownLimit && valid) return std::string(text);

    // Invalid bytes become U+FFFD here, so the result is valid whatever came in.
    icu::UnicodeString units = toUnicode(text.substr(0, pos));
    if (count <= kShownLimit) return toUtf8(units);
    int32_t cut = units.moveIndex32(0, static_cast<int32_t>(kShownLimit - 1));
    // A cluster start this few units back is worth the shorter text.
    constexpr int32_t kClusterReach = 32;
    const int32_t start = clusterBoundary(units, cut, ClusterSide::Start);
    if (start > 0 && start >= cut - kClusterReach) cut = start;
    units.truncate(cut);
    units.append(static_cast<UChar32>(0x2026));
    return toUtf8(units);
}

std::string fill(std::string_view format, std::initializer_list<std::string_view> values) {
    std::string out;
    auto next = values.begin();
    size_t pos = 0;
    while (pos < format.size()) {
        const size_t length = qlui::placeholderLengthAt(format, pos);
        if (length == 0) {
            out.push_back(format[pos++]);
            continue;
        }
        if (next != values.end()) out.append(*next++);
        pos += length;
    }
    return out;
}

}  // namespace qlsearch
